#include "parallel/thread_pool.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "contract/contract.h"

namespace {

using parallel::ThreadPool;

TEST(ThreadPool, EachIndexRunsOnceOnTheWorkerOfItsContiguousRun) {
  struct Case {
    std::size_t threads, count;
  };
  for (const Case c : {Case{1, 5}, Case{2, 7}, Case{3, 10}, Case{4, 3}, Case{7, 7}, Case{3, 0}}) {
    ThreadPool pool(c.threads, c.threads);
    ASSERT_EQ(pool.size(), c.threads);
    std::vector<std::atomic<int>> runs(c.count);
    std::vector<std::size_t> worker_of(c.count, 99);
    std::vector<std::thread::id> thread_of(c.count);
    pool.run(c.count, [&](std::size_t i, std::size_t w) {
      ++runs[i];
      worker_of[i] = w;
      thread_of[i] = std::this_thread::get_id();
    });
    for (std::size_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(runs[i], 1) << c.threads << " threads, index " << i;
      // Worker w takes [count*w/T, count*(w+1)/T): i belongs to the largest
      // w with count*w/T <= i (worked out by hand for each case above).
      std::size_t expected = 0;
      for (std::size_t w = 0; w < c.threads; ++w)
        if (c.count * w / c.threads <= i) expected = w;
      EXPECT_EQ(worker_of[i], expected) << c.threads << " threads, index " << i;
      // Worker 0 is the calling thread; the others are not.
      EXPECT_EQ(thread_of[i] == std::this_thread::get_id(), worker_of[i] == 0) << c.threads << " threads, " << i;
    }
  }
}

TEST(ThreadPool, OneThreadRunsInlineAndZeroMeansOne) {
  ThreadPool none(0);
  EXPECT_EQ(none.size(), 1u);
  const std::thread::id caller = std::this_thread::get_id();
  bool inline_only = true;
  none.run(4, [&](std::size_t, std::size_t w) {
    inline_only = inline_only && w == 0 && std::this_thread::get_id() == caller;
  });
  EXPECT_TRUE(inline_only);
  EXPECT_GE(parallel::default_thread_count(), 1u);
  EXPECT_LE(parallel::default_thread_count(), parallel::usable_cpu_count());
}

// A call's default thread count leaves the CPUs that other runnable threads
// hold (parcellfun's other worker, say) to them, and never goes below 1.
TEST(ThreadPool, DefaultLeavesTheCpusOtherRunnableThreadsHold) {
  struct Case {
    std::size_t cpus, others, threads;
  };
  for (const Case& c : {Case{2, 0, 2}, Case{2, 1, 1}, Case{2, 2, 1}, Case{2, 7, 1}, Case{8, 3, 5}, Case{1, 0, 1},
                        Case{16, 15, 1}})
    EXPECT_EQ(parallel::idle_cpu_count(c.cpus, c.others), c.threads) << c.cpus << " CPUs, " << c.others << " others";
  struct Text {
    const char* loadavg;
    std::size_t runnable;
  };
  for (const Text& t : {Text{"0.52 0.58 0.59 3/512 12345\n", 3}, Text{"1.00 2.00 3.00 17/900 1", 17},
                        Text{"", 0}, Text{"0.5 0.5", 0}, Text{nullptr, 0}})
    EXPECT_EQ(parallel::runnable_threads(t.loadavg), t.runnable) << (t.loadavg ? t.loadavg : "null");
}

TEST(ThreadPool, AFailureIsRethrownAfterEveryWorkerStopped) {
  // 3 workers over 9 indices: [0,3) [3,6) [6,9). Index 4 throws: worker 1
  // stops there, the others finish their runs before run() rethrows.
  ThreadPool pool(3, 3);
  std::vector<std::atomic<int>> runs(9);
  try {
    pool.run(9, [&](std::size_t i, std::size_t) {
      if (i == 4) throw std::runtime_error("index 4 failed");
      if (i == 6) std::this_thread::sleep_for(std::chrono::milliseconds(20));  // still running when 4 fails
      ++runs[i];
    });
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "index 4 failed");
  }
  const int expected[9] = {1, 1, 1, 1, 0, 0, 1, 1, 1};
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(runs[i], expected[i]) << i;

  // Several failures: the lowest-numbered worker's wins, the calling
  // thread's included; the pool stays usable.
  for (std::size_t caller_fails : {0, 1}) {
    try {
      pool.run(9, [&](std::size_t i, std::size_t) {
        if (i == 8 || (caller_fails && i == 0)) throw std::runtime_error("index " + std::to_string(i));
        if (i == 3) throw std::logic_error("index 3");
      });
      FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_TRUE(caller_fails) << e.what();
      EXPECT_EQ(std::string(e.what()), "index 0");
    } catch (const std::logic_error& e) {
      EXPECT_FALSE(caller_fails) << e.what();
      EXPECT_EQ(std::string(e.what()), "index 3");
    }
  }
  std::atomic<std::size_t> sum{0};
  pool.run(9, [&](std::size_t i, std::size_t) { sum += i; });
  EXPECT_EQ(sum, 36u);
}

TEST(ThreadPool, ManyShortJobsInARow) {
  // The sweeps hand out two jobs every few hundred microseconds; every one
  // must see all its tasks done before the next begins.
  ThreadPool pool(3, 3);
  std::vector<std::size_t> cell(12, 0);
  for (std::size_t round = 1; round <= 2000; ++round) {
    pool.run(cell.size(), [&](std::size_t i, std::size_t) { cell[i] += i; });
    if (round % 500 == 0) {
      for (std::size_t i = 0; i < cell.size(); ++i) ASSERT_EQ(cell[i], i * round);
    }
  }
}

TEST(ThreadPool, NeverMoreThreadsThanTheProcessMayUse) {
  // Pinned to one CPU (as under taskset -c 0), a call asking for 4 threads
  // gets one and runs inline; the mask is read where the pool is built.
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const std::size_t usable = parallel::usable_cpu_count();
  const std::size_t size = ThreadPool(4).size();
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(usable, 1u);
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(parallel::usable_cpu_count(), static_cast<std::size_t>(CPU_COUNT(&saved)));
  EXPECT_EQ(parallel::pool_size(0, 8), 1u);
  EXPECT_EQ(parallel::pool_size(16, 8), 8u);
}

TEST(ThreadPool, ANestedRunOnTheSamePoolIsRefusedNotDeadlocked) {
  // On a worker and on the calling thread, with threads and inline; another
  // pool inside a task stays allowed, and the pool stays usable.
  for (std::size_t threads : {1, 3}) {
    ThreadPool pool(threads, threads);
    EXPECT_THROW(pool.run(3, [&](std::size_t, std::size_t) { pool.run(2, [](std::size_t, std::size_t) {}); }),
                 contract::ContractViolation)
        << threads << " threads";
    std::atomic<int> inner{0};
    pool.run(3, [&](std::size_t, std::size_t) {
      ThreadPool own(1);
      own.run(2, [&](std::size_t, std::size_t) { ++inner; });
    });
    EXPECT_EQ(inner, 6);
    std::atomic<int> runs{0};
    pool.run(5, [&](std::size_t, std::size_t) { ++runs; });
    EXPECT_EQ(runs, 5);
  }
}

}  // namespace
