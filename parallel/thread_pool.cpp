#include "parallel/thread_pool.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "contract/contract.h"
#include "parallel/spin.h"

namespace parallel {

namespace {

// The pool whose tasks (or whose run() call) this thread is executing.
thread_local const ThreadPool* running_pool = nullptr;

}  // namespace

std::size_t usable_cpu_count() {
  // A mask large enough for any machine: sched_getaffinity fails with EINVAL
  // when the kernel's mask is larger than the one passed.
  for (int cpus = 1024; cpus <= 1 << 20; cpus *= 4) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (set == nullptr) break;
    const std::size_t bytes = CPU_ALLOC_SIZE(cpus);
    const int ok = sched_getaffinity(0, bytes, set);
    const int count = ok == 0 ? CPU_COUNT_S(bytes, set) : 0;
    CPU_FREE(set);
    if (ok == 0) return count > 0 ? static_cast<std::size_t>(count) : 1;
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<std::size_t>(n);
}

std::size_t idle_cpu_count(std::size_t cpus, std::size_t others) {
  return cpus > others ? cpus - others : 1;
}

std::size_t runnable_threads(const char* loadavg) {
  // The fourth field: runnable/total.
  unsigned long runnable = 0, total = 0;
  double one = 0.0, five = 0.0, fifteen = 0.0;
  if (loadavg == nullptr || std::sscanf(loadavg, "%lf %lf %lf %lu/%lu", &one, &five, &fifteen, &runnable, &total) != 5)
    return 0;
  return static_cast<std::size_t>(runnable);
}

std::size_t default_thread_count() {
  const std::size_t cpus = usable_cpu_count();
  if (cpus == 1) return 1;
  char text[128] = {};
  std::FILE* f = std::fopen("/proc/loadavg", "r");
  if (f == nullptr) return cpus;
  const std::size_t got = std::fread(text, 1, sizeof(text) - 1, f);
  std::fclose(f);
  text[got] = '\0';
  const std::size_t runnable = runnable_threads(text);
  // The reader itself is one of them.
  return idle_cpu_count(cpus, runnable > 0 ? runnable - 1 : 0);
}

std::size_t pool_size(std::size_t requested, std::size_t cpus) {
  return std::max<std::size_t>(std::min(requested, cpus), 1);
}

ThreadPool::ThreadPool(std::size_t threads, std::size_t cpus) : size_(pool_size(threads, cpus)), errors_(size_) {
  threads_.reserve(size_ - 1);
  try {
    for (std::size_t w = 1; w < size_; ++w) threads_.emplace_back([this, w] { worker_loop(w); });
  } catch (...) {
    // Join those that started before giving up.
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
    throw;
  }
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

const ThreadPool* ThreadPool::enter() {
  LINK_EXPECT(running_pool != this, "ThreadPool::run called from a task of the same pool");
  const ThreadPool* outer = running_pool;
  running_pool = this;
  return outer;
}

void ThreadPool::leave(const ThreadPool* outer) noexcept { running_pool = outer; }

void ThreadPool::run_part(std::size_t worker) noexcept {
  const std::size_t begin = job_.count * worker / size_;
  const std::size_t end = job_.count * (worker + 1) / size_;
  try {
    for (std::size_t i = begin; i < end; ++i) job_.call(job_.context, i, worker);
  } catch (...) {
    errors_[worker] = std::current_exception();
  }
}

void ThreadPool::dispatch(const Job& job, const ThreadPool* outer) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = job;
    pending_.store(size_ - 1, std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
  }
  wake_.notify_all();
  run_part(0);

  // Wait for the others even when our own part failed: their tasks refer to
  // the caller's frame.
  if (!spin_until([this] { return pending_.load(std::memory_order_acquire) == 0; })) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return pending_.load(std::memory_order_acquire) == 0; });
  }
  leave(outer);

  for (std::exception_ptr& e : errors_) {
    if (!e) continue;
    std::exception_ptr first = std::move(e);
    for (std::exception_ptr& rest : errors_) rest = nullptr;
    std::rethrow_exception(first);
  }
}

void ThreadPool::worker_loop(std::size_t worker) {
  running_pool = this;  // for good: this thread only ever runs this pool's tasks
  std::size_t seen = 0;
  for (;;) {
    spin_until([&] { return generation_.load(std::memory_order_acquire) != seen; });
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || generation_.load(std::memory_order_acquire) != seen; });
      if (stop_) return;
      seen = generation_.load(std::memory_order_acquire);
    }
    run_part(worker);
    if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      std::lock_guard<std::mutex> lock(mutex_);
      done_.notify_one();
    }
  }
}

}  // namespace parallel
