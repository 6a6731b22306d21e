// Eight doubles processed together: the solver's row blocks, the exponential
// of a block and the fits of eight channels at once. Lane arithmetic rounds
// exactly as the scalar operations do (the build forbids contraction into
// FMAs), so a lane gives the same bits as a scalar loop would.
#ifndef LINK_TOOLKIT_LANES_H
#define LINK_TOOLKIT_LANES_H

#include <cstddef>
#include <cstring>

namespace power_profile {

constexpr std::size_t kLanes = 8;
typedef double Lanes __attribute__((vector_size(kLanes * sizeof(double))));

inline Lanes load_lanes(const double* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store_lanes(double* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

inline Lanes broadcast(double x) { return Lanes{} + x; }

}  // namespace power_profile

#endif
