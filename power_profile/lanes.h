// Eight doubles processed together: the solver's row blocks, the exponential
// of a block and the fits of eight channels at once. Lane arithmetic rounds
// exactly as the scalar operations do (the build forbids contraction into
// FMAs), so a lane gives the same bits as a scalar loop would.
#ifndef LINK_TOOLKIT_LANES_H
#define LINK_TOOLKIT_LANES_H

#include <cstddef>

namespace power_profile {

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

}  // namespace power_profile

#endif
