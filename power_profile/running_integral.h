// The running trapezoid integral along a span, one step per sample: the
// sweeps integrate every row of Y = Cd·S this way, in sample order.
//
// With steps h (h[0] the step before sample 0, 0 in the solver) the integral
// up to sample j is X(j) = acc_j + Y(j)·h_j/2, and the sum carried to the next
// sample is acc_{j+1} = acc_j + Y(j)·(h_j + h_next)/2, next = min(j+1, nz-1),
// from acc_0 = 0. These two operations, in this order, are the integral's
// definition: every thread and every part of a sweep forms them exactly so.
// A non-finite Y(j) makes acc non-finite from then on.
#ifndef LINK_TOOLKIT_RUNNING_INTEGRAL_H
#define LINK_TOOLKIT_RUNNING_INTEGRAL_H

#include <algorithm>
#include <cstddef>

namespace power_profile {

struct TrapezoidStep {
  double diag;   // h_j/2: the weight of Y(j) in the integral at j
  double upper;  // (h_j + h_next)/2: its weight in every later one
};

inline TrapezoidStep trapezoid_step(const double* h, std::size_t j, std::size_t nz) {
  const std::size_t next = std::min(j + 1, nz - 1);
  return TrapezoidStep{h[j] * 0.5, (h[j] + h[next]) * 0.5};
}

// The integral at the sample of `w` (T: double or lanes of doubles).
template <class T>
inline T integral_at(const T& acc, const T& y, TrapezoidStep w) {
  return acc + y * w.diag;
}

// The sum carried past the sample of `w`.
template <class T>
inline T carried_past(const T& acc, const T& y, TrapezoidStep w) {
  return acc + y * w.upper;
}

}  // namespace power_profile

#endif
