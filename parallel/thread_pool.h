// A small pool of std::threads owned by one module call: built when the call
// starts, joined when it ends. Work is handed out as `count` indexed tasks
// split into one contiguous run per thread, so which thread runs which index
// depends only on `count` and the pool size. No host function may be called
// from a task: tasks run on threads the host does not know.
//
// Waiting threads poll for a short, bounded time (spin.h) and then block on a
// condition variable; none ever yields in a loop.
#ifndef LINK_TOOLKIT_THREAD_POOL_H
#define LINK_TOOLKIT_THREAD_POOL_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace parallel {

// The CPUs this process may run on (its affinity mask, which taskset, cgroup
// cpusets and container limits set), at least 1.
std::size_t usable_cpu_count();

// The default thread count of a call: one per usable CPU that no other
// runnable thread holds when the call starts, at least 1. Calls side by side
// (parcellfun or parfor workers, other jobs) then share the CPUs rather than
// each starting a thread per CPU: threads that wait for each other's
// hand-overs lose far more to being descheduled than they gain. Results are
// bit-identical for every thread count, so the choice changes no number.
std::size_t default_thread_count();

// The rule behind it: of `cpus` usable CPUs, those left when `others`
// runnable threads (this one not counted) hold some, at least 1.
std::size_t idle_cpu_count(std::size_t cpus, std::size_t others);

// The runnable threads of the whole system, the reader included, from the
// text of /proc/loadavg ("0.52 0.58 0.59 3/512 12345": 3); 0 when the text
// has no such count.
std::size_t runnable_threads(const char* loadavg);

// The threads a pool asked for `requested` threads has: the request (0 taken
// as 1), but never more than `cpus`. Estimates call it with the same
// arguments as the pool they describe.
std::size_t pool_size(std::size_t requested, std::size_t cpus = usable_cpu_count());

// Bytes a memory estimate allows per thread for the pool itself, the tasks'
// bookkeeping and allocator rounding.
inline constexpr double kBytesPerThread = 16384.0;

class ThreadPool {
 public:
  // pool_size(threads, cpus) workers in all, counting the calling thread; with
  // 1 no thread is started and every task runs inline. Only tests pass
  // `cpus`, to split work wider than this machine allows.
  explicit ThreadPool(std::size_t threads, std::size_t cpus = usable_cpu_count());
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  std::size_t size() const { return size_; }

  // Calls task(index, worker) for every index in [0, count). Worker w (0 is
  // the calling thread) takes the indices [count*w/size, count*(w+1)/size) in
  // ascending order. Returns when every task has finished; if tasks threw,
  // rethrows the exception of the lowest-numbered worker that failed (each
  // worker stops at its first failure, the others finish their runs).
  // A task may use another pool (a pool of 1 inside it, say) but not this one:
  // run() from a task of this pool throws a contract::ContractViolation, which
  // ends the call as an internal error rather than a deadlock.
  template <class Task>
  void run(std::size_t count, Task&& task) {
    const ThreadPool* outer = enter();
    if (size_ == 1 || count <= 1) {
      try {
        for (std::size_t i = 0; i < count; ++i) task(i, std::size_t{0});
      } catch (...) {
        leave(outer);
        throw;
      }
      leave(outer);
      return;
    }
    auto call = [](void* context, std::size_t index, std::size_t worker) {
      (*static_cast<Task*>(context))(index, worker);
    };
    dispatch(Job{call, &task, count}, outer);
  }

 private:
  struct Job {
    void (*call)(void*, std::size_t, std::size_t) = nullptr;
    void* context = nullptr;
    std::size_t count = 0;
  };

  // Marks this thread as running this pool's tasks (refusing a nested run)
  // and returns the pool it ran for before, which leave() restores.
  const ThreadPool* enter();
  static void leave(const ThreadPool* outer) noexcept;
  void dispatch(const Job& job, const ThreadPool* outer);
  void run_part(std::size_t worker) noexcept;
  void worker_loop(std::size_t worker);

  std::size_t size_ = 1;
  std::vector<std::thread> threads_;
  std::vector<std::exception_ptr> errors_;  // one slot per worker
  Job job_;
  std::mutex mutex_;
  std::condition_variable wake_;  // a new job or the end
  std::condition_variable done_;  // the last worker finished
  std::atomic<std::size_t> generation_{0};
  std::atomic<std::size_t> pending_{0};
  bool stop_ = false;
};

}  // namespace parallel

#endif
