// Building blocks shared by the interference kernels over a fitted span
// profile p(z) = Σ_{m=0..9} c_m·z^m on [0, L].
//
// Both kernels work on the unit span: with v = z/L and u = Δ/L the profile is
// q(v) = Σ d_m·v^m, d_m = c_m·L^m, and its autocorrelation
// Â(u) = ∫_0^(1−u) q(v)·q(v+u) dv = Σ_{j=0..19} â_j·u^j, so that
// A(Δ) = ∫_0^(L−Δ) p(z)·p(z+Δ) dz = L·Â(Δ/L). Working on the unit span keeps
// the coefficients free of L^19-sized terms. The kernels then need
//  - the moments M_n = ∫_0^1 Â(u)·u^n du = Σ_j â_j/(j+n+1), for their power
//    series in the dispersion, and
//  - the sine moments S_n(x) = ∫_0^1 u^n·sin(xu) du, for their closed forms.
#ifndef LINK_TOOLKIT_PROFILE_AUTOCORRELATION_H
#define LINK_TOOLKIT_PROFILE_AUTOCORRELATION_H

#include <cstddef>

namespace nli {

constexpr int kProfileDegree = 9;
constexpr int kAutocorrelationTerms = 2 * kProfileDegree + 2;  // â_0 .. â_19

// Longest power series the kernels sum, in terms.
constexpr int kMaxSeriesTerms = 48;

// 1/n for n = 1 .. kAutocorrelationTerms + 2·kMaxSeriesTerms (entry 0 unused).
struct Reciprocals {
  double v[kAutocorrelationTerms + 2 * kMaxSeriesTerms + 1];
};
constexpr Reciprocals make_reciprocals() {
  Reciprocals r{};
  for (int n = 1; n < kAutocorrelationTerms + 2 * kMaxSeriesTerms + 1; ++n) r.v[n] = 1.0 / n;
  return r;
}
inline constexpr Reciprocals kReciprocal = make_reciprocals();

// d_m = c_m·L^m for m = 0..9, each rounded once (L^m is carried as a
// double-double). Coefficient m is read at c[m·stride].
void unit_span_coefficients(double L, const double* c, std::size_t stride, double* d);

// â_0 .. â_19 from d_0 .. d_9, accurate even where the profile's monomial
// coefficients cancel strongly (steep Raman rise).
void unit_span_autocorrelation(const double* d, double* ahat);

// M_n = Σ_j â_j/(j+n+1), summed in order of j; n <= 2·kMaxSeriesTerms.
inline double autocorrelation_moment(const double* ahat, int n) {
  const double* inv = kReciprocal.v + n + 1;
  double moment = 0.0;
  for (int j = 0; j < kAutocorrelationTerms; ++j) moment += ahat[j] * inv[j];
  return moment;
}

// The power series of the kernels,
//   Σ_{r>=0} (−1)^r · x^(2r)/(2r+1)! · w_r · moment(r),
// with w_r = 1/(2r+1) when `divide_by_order` and 1 otherwise. It stops after
// the term whose successor has x^(2r)/(2r+1)! below 1e-20, and after
// kMaxSeriesTerms terms at most; sine_series_terms(x) is that count.
// Its terms cancel like those of sin(x)/x, so it serves small x only.
template <class Moment>
double sine_series(double x, bool divide_by_order, Moment moment) {
  const double y = x * x;
  double sum = 0.0;
  double t = 1.0;  // x^(2r)/(2r+1)!
  for (int r = 0; r < kMaxSeriesTerms; ++r) {
    const double w = divide_by_order ? kReciprocal.v[2 * r + 1] : 1.0;
    const double term = t * w * moment(r);
    sum += (r % 2) ? -term : term;
    t *= y * kReciprocal.v[2 * r + 2] * kReciprocal.v[2 * r + 3];
    if (t < 1e-20) break;
  }
  return sum;
}

constexpr int sine_series_terms(double x) {
  const double y = x * x;
  double t = 1.0;
  for (int r = 0; r < kMaxSeriesTerms; ++r) {
    t *= y * kReciprocal.v[2 * r + 2] * kReciprocal.v[2 * r + 3];
    if (t < 1e-20) return r + 1;
  }
  return kMaxSeriesTerms;
}

// S_0(x) .. S_(count−1)(x), S_n(x) = ∫_0^1 u^n·sin(xu) du, for x > 0, by the
// upward recurrence through C_n(x) = ∫_0^1 u^n·cos(xu) du:
//   S_n = (n·C_(n−1) − cos x)/x,   C_n = (sin x − n·S_(n−1))/x.
// The recurrence amplifies rounding by about n!/x^n, so it serves x that is
// not small against n.
void sine_moments(double x, int count, double* S);

}  // namespace nli

#endif
