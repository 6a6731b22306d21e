// Signals passed along the tasks of one pool run: task p waits until task
// p-1 has handed it what it needs (a running sum, say), while the rest of
// both tasks runs side by side. Each signal carries the number of the round
// it belongs to, so the same relay serves round after round without being
// reset. A task that fails abandons the relay, and every wait then returns
// false instead of waiting for a signal that will never come.
#ifndef LINK_TOOLKIT_RELAY_H
#define LINK_TOOLKIT_RELAY_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace parallel {

class Relay {
 public:
  // `count` signals, none posted, for tasks on `threads` threads; clears an
  // abandonment.
  void reset(std::size_t count, std::size_t threads);

  // Signal i has been posted for `round`. The poster's writes before it are
  // visible to the waiter after wait() returns true.
  void post(std::size_t i, std::uint64_t round);

  // Until signal i is posted for `round` (true) or the relay is abandoned
  // (false). Spins briefly (not at all with more threads than cores), then
  // yields its core to the poster.
  bool wait(std::size_t i, std::uint64_t round) const;

  void abandon();
  void clear_abandonment() { abandoned_.store(false, std::memory_order_relaxed); }

 private:
  std::unique_ptr<std::atomic<std::uint64_t>[]> posted_;
  int spin_ = 0;
  std::atomic<bool> abandoned_{false};
};

}  // namespace parallel

#endif
