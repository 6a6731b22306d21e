#include "parallel/relay.h"

#include <thread>

#include "parallel/spin.h"

namespace parallel {

void Relay::reset(std::size_t count, std::size_t threads) {
  spin_ = spin_polls(threads);
  posted_ = std::make_unique<std::atomic<std::uint64_t>[]>(count);
  for (std::size_t i = 0; i < count; ++i) posted_[i].store(0, std::memory_order_relaxed);
  clear_abandonment();
}

void Relay::post(std::size_t i, std::uint64_t round) { posted_[i].store(round, std::memory_order_release); }

bool Relay::wait(std::size_t i, std::uint64_t round) const {
  for (int poll = 0;; ++poll) {
    if (posted_[i].load(std::memory_order_acquire) == round) return true;
    if (abandoned_.load(std::memory_order_acquire)) return false;
    if (poll < spin_) {
      spin_pause();
    } else {
      std::this_thread::yield();
    }
  }
}

void Relay::abandon() { abandoned_.store(true, std::memory_order_release); }

}  // namespace parallel
