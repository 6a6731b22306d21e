#include "nli/cross_channel_kernel.h"

#include <cmath>

#include "nli/special_functions.h"

// Working form, on the unit span of profile_autocorrelation.h: with Δ = u·L,
// A(Δ) = L·Â(u) and y = ω·L,
//
//   X = 2·B·L² · F(y),   F(y) = (1/y)·∫_0^1 Â(u)·sin(yu)/u du,
//
// since 4L/a = 2·B·L²/y. F is evaluated in one of two exact ways:
//  - series: expanding sin(yu)/(yu),
//      F = Σ_r (−1)^r·y^(2r)/(2r+1)! · M_2r,
//    with the moments M_n of Â. Its terms cancel like those of sin(y)/y, so
//    it serves small y; there it has no division by a or B at all;
//  - closed form: term by term in Â,
//      F = (1/y)·[â_0·Si(y) + Σ_{j>=1} â_j·S_(j−1)(y)],
//    with the sine moments S_n, accurate once y is not small against n.

namespace nli {
namespace {

constexpr int kAuto = kAutocorrelationTerms;

double f_series(const CrossChannelProfile& p, double y) {
  return sine_series(y, false, [&p](int r) {
    return r < kCrossChannelSeriesTerms ? p.even_moment[r] : autocorrelation_moment(p.ahat, 2 * r);
  });
}

double f_closed_form(const CrossChannelProfile& p, double y) {
  double S[kAuto - 1];
  sine_moments(y, kAuto - 1, S);
  double sum = p.ahat[0] * sine_integral(y);
  for (int j = 1; j < kAuto; ++j) sum += p.ahat[j] * S[j - 1];
  return sum * (1.0 / y);
}

enum Route { kAutomatic, kSeries, kClosedForm };

double kernel(const CrossChannelProfile& p, double a, double B, Route route) {
  const double y = 0.5 * std::fabs(a) * B * p.L;
  const bool series = route == kSeries || (route == kAutomatic && !(y > kCrossChannelSeriesLimit));
  const double F = series ? f_series(p, y) : f_closed_form(p, y);
  const double X = (2.0 * B) * (p.L * p.L) * F;
  // X >= 0 exactly; only rounding could take a vanishing value below zero.
  return X <= 0.0 ? 0.0 : X;
}

double kernel(double a, double B, double L, const double* c, Route route) {
  CrossChannelProfile p;
  prepare_cross_channel_profile(L, c, 1, p);
  return kernel(p, a, B, route);
}

}  // namespace

void prepare_cross_channel_profile(double L, const double* c, std::size_t stride, CrossChannelProfile& profile) {
  double d[kProfileDegree + 1];
  unit_span_coefficients(L, c, stride, d);
  unit_span_autocorrelation(d, profile.ahat);
  for (int r = 0; r < kCrossChannelSeriesTerms; ++r)
    profile.even_moment[r] = autocorrelation_moment(profile.ahat, 2 * r);
  profile.L = L;
}

double cross_channel_kernel(const CrossChannelProfile& profile, double a, double B) {
  return kernel(profile, a, B, kAutomatic);
}

double cross_channel_kernel(double a, double B, double L, const double* c) { return kernel(a, B, L, c, kAutomatic); }

double cross_channel_kernel_series(double a, double B, double L, const double* c) {
  return kernel(a, B, L, c, kSeries);
}

double cross_channel_kernel_closed_form(double a, double B, double L, const double* c) {
  return kernel(a, B, L, c, kClosedForm);
}

}  // namespace nli
