// Signals passed along the tasks of one pool run: task p waits until task
// p-1 has handed it what it needs (a running sum, say), while the rest of
// both tasks runs side by side.
//
// The contract:
// - Ordering: everything the poster wrote before post(i, round) is visible
//   to a waiter once wait(i, round) has returned true (release on post,
//   acquire in wait). Nothing else is ordered: a poster must not touch what
//   it handed over until the next round.
// - Rounds: each signal carries the number of the round it belongs to, so
//   the same relay serves round after round without being reset. Rounds of
//   one relay must increase, start above 0, and a signal may be posted once
//   per round; wait() for a round that is never posted blocks until
//   abandon().
// - Failure: a task that fails abandons the relay; every wait then returns
//   false instead of waiting for a signal that will never come, until
//   clear_abandonment() (called between rounds, when no task runs).
// - Waiting: a short bounded spin (spin.h), then a condition variable.
#ifndef LINK_TOOLKIT_RELAY_H
#define LINK_TOOLKIT_RELAY_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace parallel {

class Relay {
 public:
  // `count` signals, none posted; clears an abandonment. Not while a task
  // waits.
  void reset(std::size_t count);

  // Signal i (< count) has been posted for `round`.
  void post(std::size_t i, std::uint64_t round);

  // Until signal i is posted for `round` (true) or the relay is abandoned
  // (false).
  bool wait(std::size_t i, std::uint64_t round);

  void abandon();
  void clear_abandonment();

 private:
  bool ready(std::size_t i, std::uint64_t round) const;

  std::size_t count_ = 0;
  std::unique_ptr<std::atomic<std::uint64_t>[]> posted_;
  std::atomic<bool> abandoned_{false};
  std::mutex mutex_;
  std::condition_variable changed_;  // a post or an abandonment
};

}  // namespace parallel

#endif
