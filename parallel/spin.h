// Busy-waiting, briefly and boundedly: the pool's workers and the relay's
// waiters poll for their next step a little before they block.
#ifndef LINK_TOOLKIT_SPIN_H
#define LINK_TOOLKIT_SPIN_H

#include <chrono>

namespace parallel {

// A sweep hands out work every few hundred microseconds: a thread that has
// just finished keeps polling this long before it blocks, so that the next
// step does not pay for a wake-up. The bound is in time, not polls (a pause
// takes 10 to 140 cycles depending on the processor), and it is what keeps a
// waiter from holding a core that the thread it waits for needs, other
// processes' threads included.
constexpr std::chrono::microseconds kSpinTime{50};

// Tells the core that this is a spin loop (saves power, and the other
// hardware thread of the core runs faster).
inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Polls `ready` for at most kSpinTime; returns whether it turned true. The
// caller blocks when it did not.
template <class Ready>
bool spin_until(Ready&& ready) {
  const auto end = std::chrono::steady_clock::now() + kSpinTime;
  for (unsigned poll = 1;; ++poll) {
    if (ready()) return true;
    spin_pause();
    if (poll % 16 == 0 && std::chrono::steady_clock::now() >= end) return ready();
  }
}

}  // namespace parallel

#endif
