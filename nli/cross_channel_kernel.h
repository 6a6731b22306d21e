// Profile kernel of the cross-channel interference: for a victim channel of
// bandwidth B (Hz) and an interferer whose fitted power profile in a span of
// length L (m) is p(z) = Σ_{m=0..9} c_m·z^m (z in m),
//
//   X = ∫_{−B/2}^{B/2} | ∫_0^L p(z)·e^(i·a·ν·z) dz |² dν
//     = (4/a)·∫_0^L A(Δ)·sin(ωΔ)/Δ dΔ,      ω = a·B/2,
//
// in Hz·m² times the square of the profile unit, where
// A(Δ) = ∫_0^(L−Δ) p(z)·p(z+Δ) dz and a = 4π²·β·(f_k − f_i) (rad/(Hz·m)) is
// the walk-off between the two channels. X >= 0, it depends on a only through
// |a|, a = 0 gives B·(∫_0^L p dz)², scaling p by s scales X by s², and for
// large |a|·B·L it approaches the decorrelated value (2π/|a|)·∫_0^L p² dz.
// Nothing is kept between calls and nothing fails: a NaN or infinity in the
// inputs reaches only the result.
//
// Accuracy, measured against high-precision references (mpmath, checked
// against the defining frequency integral) over thirteen degree-9 span
// profiles: Taylor and fitted exponentials, counter- and co-pumped Raman fits
// with monomial coefficients that cancel strongly, and Quellor's fits of the
// example link (tests/nli/measure_xci_accuracy.py, 16 random y per profile and
// range). Worst relative error by range of y = |a|·B·L/2:
//
//   y       1e-9–1e-3 1e-3–1  1–4     4–6     6–8     8–12    12–40   40–1e3  1e3–1e5 1e5–1e6
//   worst   9.6e-14   9.6e-14 9.5e-14 2.6e-13 1.8e-14 2.4e-14 2.4e-14 2.0e-14 2.1e-14 2.1e-14
//
// Errors near 1e-13 come from profiles whose monomial coefficients cancel
// (co-pumped fits, the example link's highest channel); the others stay near
// 1e-15. Each route alone near the switch: the series 1.8e-13 at y = 5,
// 2.7e-13 at 6, 8.5e-13 at 8, 1e-11 at 10; the closed form 5e-12 at y = 4,
// 8e-14 at 5, 1.9e-14 at 6 and about 2e-14 beyond.
#ifndef LINK_TOOLKIT_CROSS_CHANNEL_KERNEL_H
#define LINK_TOOLKIT_CROSS_CHANNEL_KERNEL_H

#include <cstddef>

#include "nli/profile_autocorrelation.h"

namespace nli {

// The kernel is evaluated from a power series in y for y <= kCrossChannelSeriesLimit
// and from the closed form with Si and the sine moments above it; the switch
// sits where both are within 3e-13 (measured, see above).
inline constexpr double kCrossChannelSeriesLimit = 6.0;
// Series terms needed up to the switch.
inline constexpr int kCrossChannelSeriesTerms = sine_series_terms(kCrossChannelSeriesLimit);

// What the kernel needs of one profile in one span, whatever the victim: built
// once per span and interferer, then used for every victim.
struct CrossChannelProfile {
  double L = 0.0;                                     // span length (m)
  double ahat[kAutocorrelationTerms] = {};            // unit-span autocorrelation
  double even_moment[kCrossChannelSeriesTerms] = {};  // M_0, M_2, M_4, … of Â
};

// Coefficient m of the profile is read at c[m·stride].
void prepare_cross_channel_profile(double L, const double* c, std::size_t stride, CrossChannelProfile& profile);

// X for walk-off a (rad/(Hz·m)) and victim bandwidth B (Hz).
double cross_channel_kernel(const CrossChannelProfile& profile, double a, double B);

// The same from the profile coefficients c_0 .. c_9 (c[m], z in m).
double cross_channel_kernel(double a, double B, double L, const double* c);

// The two evaluations alone, both exact in exact arithmetic, for tests of
// their agreement around the switch.
double cross_channel_kernel_series(double a, double B, double L, const double* c);
double cross_channel_kernel_closed_form(double a, double B, double L, const double* c);

}  // namespace nli

#endif
