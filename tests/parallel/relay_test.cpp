#include "parallel/relay.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "parallel/thread_pool.h"

namespace {

using parallel::Relay;
using parallel::ThreadPool;

TEST(Relay, PassesARunningValueAlongTheTasksRoundAfterRound) {
  // Task p adds p+1 to what task p-1 handed it; after round r the last task
  // holds r·(1 + 2 + ... + 7) = 28r. Seven threads on this machine's two
  // cores: waiters must yield to the tasks they wait for.
  const std::size_t tasks = 7;
  ThreadPool pool(tasks);
  Relay relay;
  relay.reset(tasks, tasks);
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
  ThreadPool pool(3);
  Relay relay;
  relay.reset(3, 3);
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

}  // namespace
