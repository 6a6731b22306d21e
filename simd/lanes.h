// Eight doubles processed together: the Quellor solver's row blocks, the
// exponential of a block, the fits of eight channels at once and Brenvik's
// sums over the channels. Lanes are GCC/Clang vector extensions: on a
// processor without 512-bit vectors the compiler splits them into narrower
// ones or scalars (the scalar fallback), and lane arithmetic rounds exactly as
// the scalar operations do (the build forbids contraction into FMAs), so a
// lane gives the same bits as a scalar loop would on every build.
#ifndef LINK_TOOLKIT_SIMD_LANES_H
#define LINK_TOOLKIT_SIMD_LANES_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace simd {

constexpr std::size_t kLanes = 8;
typedef double Lanes __attribute__((vector_size(kLanes * sizeof(double))));

// Loads and stores at any double's alignment. They go through a vector of
// doubles rather than memcpy: GCC and Clang let such a vector alias doubles
// only, so the compiler may keep other state (counters, pointers) in
// registers across them, which a memcpy would forbid.
typedef double UnalignedLanes __attribute__((vector_size(kLanes * sizeof(double)), aligned(sizeof(double))));

inline Lanes load_lanes(const double* p) { return *reinterpret_cast<const UnalignedLanes*>(p); }

inline void store_lanes(double* p, Lanes v) { *reinterpret_cast<UnalignedLanes*>(p) = v; }

inline Lanes broadcast(double x) { return Lanes{} + x; }

// Doubles of slack that let a buffer start on a 64-byte boundary (a cache
// line, one lane block).
constexpr std::size_t kAlignSlack = kLanes;

// n zeros in `store`, starting on a 64-byte boundary; returns where they
// start. A store too small is let go before the larger one is taken.
inline double* aligned_zeros(std::vector<double>& store, std::size_t n) {
  if (store.capacity() < n + kAlignSlack) std::vector<double>().swap(store);
  store.assign(n + kAlignSlack, 0.0);
  const std::uintptr_t p = reinterpret_cast<std::uintptr_t>(store.data());
  const std::uintptr_t aligned = (p + 63) & ~static_cast<std::uintptr_t>(63);
  return store.data() + (aligned - p) / sizeof(double);
}

}  // namespace simd

#endif
