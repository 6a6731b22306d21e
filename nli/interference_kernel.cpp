#include "nli/interference_kernel.h"

#include <cmath>

#include "nli/profile_autocorrelation.h"
#include "nli/special_functions.h"

// Working form, on the unit span of profile_autocorrelation.h: taking the
// double integral along Δ = z1 − z2 (the integrand is even in Δ) gives
//
//   K = 2e30·B²·L² · J(x),   J(x) = ∫_0^1 Â(u)·Si(xu)/(xu) du,   x = π²·B²·L·|β|,
//
// which has no division by β or B. J is a sum Σ â_j·w_j(x) with
// w_j(x) = ∫_0^1 u^j·Si(xu)/(xu) du, evaluated in one of two exact ways:
//  - series: J = Σ_r (−1)^r·x^(2r)/((2r+1)·(2r+1)!) · M_2r with the moments
//    M_n of Â. Its terms cancel like those of Si(x)/x, so it is used for
//    small x;
//  - closed form: w_0 = ∫_0^x Si(t)/t dt / x and, by parts,
//    w_j = (Si(x) − S_(j−1)(x))/(j·x) with the sine moments S_n(x), which
//    are accurate once x is not small against n.

namespace nli {
namespace {

constexpr int kDeg = kProfileDegree;
constexpr int kAuto = kAutocorrelationTerms;

// J(x) by the power series; any x >= 0, accurate for small x.
double j_series(const double* ahat, double x) {
  return sine_series(x, true, [ahat](int r) { return autocorrelation_moment(ahat, 2 * r); });
}

// J(x) by the closed form; x > 0, accurate once x is not small.
double j_closed_form(const double* ahat, double x) {
  const double si = sine_integral(x);
  double S[kAuto - 1];
  sine_moments(x, kAuto - 1, S);
  double sum = ahat[0] * sine_integral_integral(x);
  for (int j = 1; j < kAuto; ++j) sum += ahat[j] * ((si - S[j - 1]) * kReciprocal.v[j]);
  return sum * (1.0 / x);
}

enum Route { kAutomatic, kSeries, kClosedForm };

double kernel(double B, double beta, double L, const double* c, std::size_t stride, Route route) {
  double d[kDeg + 1], ahat[kAuto];
  unit_span_coefficients(L, c, stride, d);
  unit_span_autocorrelation(d, ahat);
  const double x = 9.869604401089358 * B * B * L * std::fabs(beta);
  const bool series = route == kSeries || (route == kAutomatic && !(x > kInterferenceSeriesLimit));
  const double J = series ? j_series(ahat, x) : j_closed_form(ahat, x);
  const double K = (2e30 * (B * B)) * (L * L) * J;
  // K >= 0 exactly; only rounding could take a vanishing value below zero.
  return K <= 0.0 ? 0.0 : K;
}

}  // namespace

double interference_kernel(double B, double beta, double L, const double* c) {
  return kernel(B, beta, L, c, 1, kAutomatic);
}

double interference_kernel_series(double B, double beta, double L, const double* c) {
  return kernel(B, beta, L, c, 1, kSeries);
}

double interference_kernel_closed_form(double B, double beta, double L, const double* c) {
  return kernel(B, beta, L, c, 1, kClosedForm);
}

void profile_interference_integral(std::size_t rows, std::size_t cols, const double* B, const double* beta,
                                   const double* L, const double* coeff, double* K) {
  const std::size_t n = rows * cols;
  for (std::size_t k = 0; k < n; ++k) K[k] = kernel(B[k], beta[k], L[k], coeff + k, n, kAutomatic);
}

}  // namespace nli
