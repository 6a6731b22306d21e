// Busy-waiting, briefly: the pool's workers and the relay's waiters poll for
// their next step before they sleep or yield their core.
#ifndef LINK_TOOLKIT_SPIN_H
#define LINK_TOOLKIT_SPIN_H

#include <cstddef>

namespace parallel {

// A sweep hands out work every few hundred microseconds: a thread that has
// just finished keeps polling this many times before it stops spinning, so
// that the next step does not pay for a wake-up.
constexpr int kSpinPolls = 4000;

// How long `threads` threads of one call should spin: not at all when there
// are more of them than hardware threads, where a spinning thread would keep
// the one it waits for off the core.
int spin_polls(std::size_t threads);

// Tells the core that this is a spin loop (saves power, and the other
// hardware thread of the core runs faster).
inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace parallel

#endif
