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
// Accuracy, measured against the defining integral evaluated in mpmath over a
// set of fitted span profiles, unpumped, counter- and co-pumped
// (tests/nli/measure_xci_accuracy.py), worst relative error by range of
// y = |a|·B·L/2:
//   (filled in from the measurement)
#ifndef LINK_TOOLKIT_CROSS_CHANNEL_KERNEL_H
#define LINK_TOOLKIT_CROSS_CHANNEL_KERNEL_H

#include <cstddef>

#include "nli/profile_autocorrelation.h"

namespace nli {

// The kernel is evaluated from a power series in y for y <= kCrossChannelSeriesLimit
// and from the closed form with Si and the sine moments above it.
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
