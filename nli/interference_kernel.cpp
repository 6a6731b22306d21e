#include "nli/interference_kernel.h"

#include <cmath>
#include <cstdint>

#include "nli/double_double.h"
#include "nli/special_functions.h"

// Working form. With v = z/L and u = Δ/L on the unit span, the profile is
// q(v) = Σ d_m·v^m, d_m = c_m·L^m, and its autocorrelation
// Â(u) = ∫_0^(1−u) q(v)·q(v+u) dv = Σ_{j=0..19} â_j·u^j. Taking the double
// integral along Δ = z1 − z2 (the integrand is even in Δ) gives
//
//   K = 2e30·B²·L² · J(x),   J(x) = ∫_0^1 Â(u)·Si(xu)/(xu) du,   x = π²·B²·L·|β|,
//
// which has no division by β or B. J is a sum Σ â_j·w_j(x) with
// w_j(x) = ∫_0^1 u^j·Si(xu)/(xu) du, evaluated in one of two exact ways:
//  - series: J = Σ_r (−1)^r·x^(2r)/((2r+1)·(2r+1)!) · M_2r with the moments
//    M_n = ∫_0^1 Â(u)·u^n du = Σ_j â_j/(j+n+1). Its terms cancel like those of
//    Si(x)/x, so it is used for small x;
//  - closed form: w_0 = ∫_0^x Si(t)/t dt / x and, by parts,
//    w_j = (Si(x) − S_(j−1)(x))/(j·x) with S_n(x) = ∫_0^1 u^n·sin(xu) du from
//    the upward recurrence, which is stable once x is not small against n.
// Working on the unit span keeps the coefficients free of L^19-sized terms.

namespace nli {
namespace {

constexpr int kDeg = 9;              // profile degree
constexpr int kAuto = 2 * kDeg + 2;  // autocorrelation coefficients â_0 .. â_19
constexpr int kPairs = (kDeg + 1) * (kDeg + 2) / 2;

// lcm(1, …, 19): the common denominator of the autocorrelation table.
constexpr std::int64_t kDenominator = 232792560;

// kPairTable.n[p][j]·kDenominator⁻¹ is the coefficient of u^j in
// T_ab(u) + T_ba(u) (a < b) or T_aa(u), pair p = (a, b) in the order
// a = 0..9, b = a..9, where T_ab(u) = ∫_0^(1−u) v^a·(v+u)^b dv
// = Σ_i C(b,i)·u^(b−i)·(1−u)^(a+i+1)/(a+i+1). The entries are integers below
// 6e9, exact in a double, so â_j = Σ_p d_a·d_b·n[p][j] / kDenominator can be
// summed without rounding the table: the binomial expansion of (1−u)^e makes
// the terms of that sum up to 1e9 times larger than the result for profiles
// with a steep Raman rise, and it is only their compensated sum that keeps
// â_j accurate.
struct PairTable {
  double n[kPairs][kAuto];
};

constexpr PairTable make_pair_table() {
  std::int64_t binom[kAuto][kAuto] = {};
  for (int r = 0; r < kAuto; ++r) {
    binom[r][0] = 1;
    for (int k = 1; k <= r; ++k) binom[r][k] = binom[r - 1][k - 1] + (k < r ? binom[r - 1][k] : 0);
  }
  std::int64_t t[kDeg + 1][kDeg + 1][kAuto] = {};
  for (int a = 0; a <= kDeg; ++a)
    for (int b = 0; b <= kDeg; ++b)
      for (int i = 0; i <= b; ++i) {
        const int e = a + i + 1;
        for (int s = 0; s <= e; ++s) {
          const std::int64_t term = binom[b][i] * binom[e][s] * (kDenominator / e);
          t[a][b][b - i + s] += (s % 2) ? -term : term;
        }
      }
  PairTable table{};
  int p = 0;
  for (int a = 0; a <= kDeg; ++a)
    for (int b = a; b <= kDeg; ++b, ++p)
      for (int j = 0; j < kAuto; ++j)
        table.n[p][j] = static_cast<double>(a == b ? t[a][a][j] : t[a][b][j] + t[b][a][j]);
  return table;
}

constexpr PairTable kPairTable = make_pair_table();

// 1/n for the moment sums of the series.
constexpr int kMaxSeriesTerms = 48;
struct Reciprocals {
  double v[kAuto + 2 * kMaxSeriesTerms + 1];
};
constexpr Reciprocals make_reciprocals() {
  Reciprocals r{};
  for (int n = 1; n < kAuto + 2 * kMaxSeriesTerms + 1; ++n) r.v[n] = 1.0 / n;
  return r;
}
constexpr Reciprocals kReciprocal = make_reciprocals();

// d_m = c_m·L^m, each rounded once: L^m is carried as a double-double.
void unit_span_coefficients(double L, const double* c, std::size_t stride, double* d) {
  double ph = 1.0, pl = 0.0;
  for (int m = 0; m <= kDeg; ++m) {
    const double cm = c[static_cast<std::size_t>(m) * stride];
    double h, e;
    two_prod(cm, ph, h, e);
    d[m] = h + (e + cm * pl);
    two_prod(ph, L, h, e);
    pl = e + pl * L;
    ph = h;
  }
}

// â_0 .. â_19 from d_0 .. d_9: exact products d_a·d_b, exact table entries and
// a compensated (twice-working-precision) sum per coefficient.
void autocorrelation(const double* d, double* ahat) {
  double s[kAuto] = {}, comp[kAuto] = {};
  int p = 0;
  for (int a = 0; a <= kDeg; ++a) {
    for (int b = a; b <= kDeg; ++b, ++p) {
      double ph, pl;
      two_prod(d[a], d[b], ph, pl);
      const double* n = kPairTable.n[p];
      const int top = a + b + 1;  // T_ab has degree a + b + 1
      for (int j = 0; j <= top; ++j) {
        double t, te, u, ue;
        two_prod(ph, n[j], t, te);
        two_sum(s[j], t, u, ue);
        s[j] = u;
        comp[j] += (ue + te) + pl * n[j];
      }
    }
  }
  for (int j = 0; j < kAuto; ++j) ahat[j] = (s[j] + comp[j]) / static_cast<double>(kDenominator);
}

// J(x) by the power series; any x >= 0, accurate for small x.
double j_series(const double* ahat, double x) {
  const double y = x * x;
  double sum = 0.0;
  double t = 1.0;  // x^(2r)/(2r+1)!
  for (int r = 0; r < kMaxSeriesTerms; ++r) {
    const double* inv = kReciprocal.v + 2 * r + 1;
    double moment = 0.0;
    for (int j = 0; j < kAuto; ++j) moment += ahat[j] * inv[j];
    const double term = t * kReciprocal.v[2 * r + 1] * moment;
    sum += (r % 2) ? -term : term;
    t *= y * kReciprocal.v[2 * r + 2] * kReciprocal.v[2 * r + 3];
    if (t < 1e-20) break;
  }
  return sum;
}

// J(x) by the closed form; x > 0, accurate once x is not small.
double j_closed_form(const double* ahat, double x) {
  const double si = sine_integral(x);
  const double sn = std::sin(x), cs = std::cos(x);
  const double inv_x = 1.0 / x;
  const double half_sin = std::sin(0.5 * x);
  double S = 2.0 * half_sin * half_sin * inv_x;  // S_0 = (1 − cos x)/x
  double C = sn * inv_x;                         // C_0 = sin(x)/x
  double sum = ahat[0] * sine_integral_integral(x);
  for (int j = 1; j < kAuto; ++j) {
    sum += ahat[j] * ((si - S) * kReciprocal.v[j]);
    const double jj = static_cast<double>(j);
    const double S_next = (jj * C - cs) * inv_x;
    C = (sn - jj * S) * inv_x;
    S = S_next;
  }
  return sum * inv_x;
}

enum Route { kAutomatic, kSeries, kClosedForm };

double kernel(double B, double beta, double L, const double* c, std::size_t stride, Route route) {
  double d[kDeg + 1], ahat[kAuto];
  unit_span_coefficients(L, c, stride, d);
  autocorrelation(d, ahat);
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
