#include "parallel/relay.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "contract/contract.h"

#include "parallel/thread_pool.h"

namespace {

using parallel::Relay;
using parallel::ThreadPool;

TEST(Relay, PassesARunningValueAlongTheTasksRoundAfterRound) {
  // Task p adds p+1 to what task p-1 handed it; after round r the last task
  // holds r·(1 + 2 + ... + 7) = 28r. Seven threads on this machine's two
  // cores: waiters must yield to the tasks they wait for.
  const std::size_t tasks = 7;
  ThreadPool pool(tasks, tasks);
  Relay relay;
  relay.reset(tasks);
  std::vector<long> value(tasks, 0);
  long carried = 0;
  for (std::uint64_t round = 1; round <= 50; ++round) {
    pool.run(tasks, [&](std::size_t p, std::size_t) {
      long in = p == 0 ? carried : 0;
      if (p > 0) {
        ASSERT_TRUE(relay.wait(p, round));
        in = value[p - 1];
      }
      value[p] = in + static_cast<long>(p + 1);
      if (p + 1 < tasks) relay.post(p + 1, round);
    });
    carried = value[tasks - 1];
    ASSERT_EQ(carried, 28 * static_cast<long>(round));
  }
}

TEST(Relay, AFailedTaskReleasesTheTasksWaitingForIt) {
  ThreadPool pool(3, 3);
  Relay relay;
  relay.reset(3);
  std::vector<int> released(3, 0);
  EXPECT_THROW(pool.run(3,
                        [&](std::size_t p, std::size_t) {
                          if (p == 0) {
                            relay.abandon();
                            throw std::runtime_error("task 0 failed");
                          }
                          released[p] = relay.wait(p, 1) ? 1 : -1;
                        }),
               std::runtime_error);
  EXPECT_EQ(released[1], -1);
  EXPECT_EQ(released[2], -1);
  relay.clear_abandonment();
  relay.post(1, 2);
  EXPECT_TRUE(relay.wait(1, 2));
}

// CPU time of the calling thread, in seconds.
double thread_cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

TEST(Relay, AWaiterBlocksInsteadOfSpinningOrYielding) {
  // The poster takes 200 ms: a waiter that spun or yielded all along would
  // burn about that much CPU time; a blocked one only its short spin.
  Relay relay;
  relay.reset(2);
  double waiter_cpu = 0.0;
  bool got = false;
  std::thread waiter([&] {
    const double before = thread_cpu_seconds();
    got = relay.wait(1, 1);
    waiter_cpu = thread_cpu_seconds() - before;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  relay.post(1, 1);
  waiter.join();
  EXPECT_TRUE(got);
  EXPECT_LT(waiter_cpu, 0.05);
}

TEST(Relay, RefusesSignalsOutsideItsContract) {
  Relay relay;
  relay.reset(2);
  EXPECT_THROW(relay.post(2, 1), contract::ContractViolation);  // no such signal
  relay.post(1, 3);
  EXPECT_THROW(relay.post(1, 3), contract::ContractViolation);  // posted twice in a round
  EXPECT_THROW(relay.wait(0, 0), contract::ContractViolation);  // round 0 is never posted
}

}  // namespace
