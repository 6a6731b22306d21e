#include "parallel/thread_pool.h"

#include <utility>

#include "parallel/spin.h"

namespace parallel {

std::size_t default_thread_count() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<std::size_t>(n);
}

int spin_polls(std::size_t threads) { return threads <= default_thread_count() ? kSpinPolls : 0; }

ThreadPool::ThreadPool(std::size_t threads)
    : size_(threads == 0 ? 1 : threads), spin_(spin_polls(size_)), errors_(size_) {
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

void ThreadPool::run_part(std::size_t worker) noexcept {
  const std::size_t begin = job_.count * worker / size_;
  const std::size_t end = job_.count * (worker + 1) / size_;
  try {
    for (std::size_t i = begin; i < end; ++i) job_.call(job_.context, i, worker);
  } catch (...) {
    errors_[worker] = std::current_exception();
  }
}

void ThreadPool::dispatch(const Job& job) {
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
  for (int poll = 0; poll < spin_ && pending_.load(std::memory_order_acquire) != 0; ++poll) spin_pause();
  if (pending_.load(std::memory_order_acquire) != 0) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return pending_.load(std::memory_order_acquire) == 0; });
  }

  for (std::exception_ptr& e : errors_) {
    if (!e) continue;
    std::exception_ptr first = std::move(e);
    for (std::exception_ptr& rest : errors_) rest = nullptr;
    std::rethrow_exception(first);
  }
}

void ThreadPool::worker_loop(std::size_t worker) {
  std::size_t seen = 0;
  for (;;) {
    for (int poll = 0; poll < spin_ && generation_.load(std::memory_order_acquire) == seen; ++poll) spin_pause();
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
