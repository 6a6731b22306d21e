// Fitted-profile integral kernel of the self-channel interference: for a
// channel of bandwidth B (THz) in a span of length L (km) with dispersion β
// (ps²/km) and fitted power profile p(z) = Σ_{m=0..9} c_m·z^m (z in km),
//
//   K = 1e30 · ∫_0^L ∫_0^L p(z1)·p(z2)·Si(π²βB²(z1−z2)) / (π²β(z1−z2)) dz1 dz2
//
// in m²·Hz² times the square of the profile unit. K >= 0, it depends on β
// only through |β|, K = 0 for L = 0 or B = 0, and β = 0 gives the limit
// 1e30·B²·(∫_0^L p dz)². Everything is computed in process; nothing is kept
// between calls and nothing fails: a NaN or infinity reaches only the result
// of its own element.
#pragma once

#include <cstddef>

namespace nli {

// Number of profile coefficients read per element (c_0 .. c_9).
constexpr std::size_t kProfileCoefficients = 10;

// K for one element; c points at c_0 .. c_9.
double interference_kernel(double B, double beta, double L, const double* c);

// K for rows×cols elements, element k = s + ch·rows. B, beta and L hold one
// value per element; coefficient m of element k is coeff[k + m·rows·cols]
// (planes 0..9 are read, further planes are ignored). K receives rows·cols
// values in element order. Each element depends only on its own inputs.
void profile_interference_integral(std::size_t rows, std::size_t cols, const double* B, const double* beta,
                                   const double* L, const double* coeff, double* K);

// interference_kernel() evaluates K from a power series in x = π²·B²·L·|β|
// for x <= kInterferenceSeriesLimit and from the closed form with Si, sin, cos
// and ∫Si(t)/t dt above it. Both are exact in exact arithmetic; they are
// exposed so that tests can check that they agree around the switch.
// The switch was measured against high-precision references over a set of
// fitted span profiles (tests/nli/measure_accuracy.py): the series stays
// within 1.1e-13 of K up to x = 8 and degrades beyond (4e-13 at 10, 4e-12 at
// 12, 4e-9 at 20); the closed form stays within 2e-13 from x = 3 on and
// fails below (3e-9 at 2, 5e-4 at 1).
inline constexpr double kInterferenceSeriesLimit = 8.0;
double interference_kernel_series(double B, double beta, double L, const double* c);
double interference_kernel_closed_form(double B, double beta, double L, const double* c);

}  // namespace nli
