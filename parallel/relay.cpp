#include "parallel/relay.h"

#include "contract/contract.h"
#include "parallel/spin.h"

namespace parallel {

void Relay::reset(std::size_t count) {
  count_ = count;
  posted_ = std::make_unique<std::atomic<std::uint64_t>[]>(count);
  for (std::size_t i = 0; i < count; ++i) posted_[i].store(0, std::memory_order_relaxed);
  clear_abandonment();
}

bool Relay::ready(std::size_t i, std::uint64_t round) const {
  return posted_[i].load(std::memory_order_acquire) == round || abandoned_.load(std::memory_order_acquire);
}

void Relay::post(std::size_t i, std::uint64_t round) {
  LINK_EXPECT(i < count_ && round > posted_[i].load(std::memory_order_relaxed),
              "Relay::post: no such signal, or a round that does not increase");
  {
    // Under the lock, so that a waiter that has just found the signal
    // missing is already waiting when it is notified.
    std::lock_guard<std::mutex> lock(mutex_);
    posted_[i].store(round, std::memory_order_release);
  }
  changed_.notify_all();
}

bool Relay::wait(std::size_t i, std::uint64_t round) {
  LINK_EXPECT(i < count_ && round > 0, "Relay::wait: no such signal or round");
  if (!spin_until([&] { return ready(i, round); })) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return ready(i, round); });
  }
  return posted_[i].load(std::memory_order_acquire) == round;
}

void Relay::abandon() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    abandoned_.store(true, std::memory_order_release);
  }
  changed_.notify_all();
}

void Relay::clear_abandonment() { abandoned_.store(false, std::memory_order_relaxed); }

}  // namespace parallel
