#include "nli/special_functions.h"

#include <cmath>

#include "nli/double_double.h"

namespace nli {
namespace {

// π/2 split into a double and the rest, so that π/2 − small keeps its last bit.
constexpr double kHalfPiHi = 1.5707963267948966;
constexpr double kHalfPiLo = 6.123233995736766e-17;

// (π/2)·γ with γ Euler's constant: the constant term of ∫_0^x Si(t)/t dt at
// large x, from ∫_0^∞ ln(s)·sin(s)/s ds = −γπ/2.
// mpmath (dps=50): pi*euler/2 = 0.90668824619580174980656726563552000955383...
constexpr double kHalfPiGamma = 0.90668824619580174980656726563552;

// Where each method takes over, measured against mpmath
// (tests/nli/measure_accuracy.py). Si: the double power series stays within
// 0.7 ulp up to 2 (beyond, its cancellation grows like Shi/Si); the continued
// fraction and the asymptotic series both within 0.7 ulp on 2..40 and from 40
// on. ∫Si/t: the asymptotic series falls below 1 ulp only from x ≈ 35
// (12 ulp at 32, 360 at 28), while the double-double series holds 0.3 ulp up
// to x ≈ 45 (170 ulp at 54): 40 lies inside the overlap.
constexpr double kSiSeriesMax = 2.0;       // power series below, continued fraction above
constexpr double kSiAsymptoticMin = 40.0;  // asymptotic f, g from here
constexpr double kSsDoubleMax = 2.0;       // double series below, double-double above
constexpr double kSsAsymptoticMin = 40.0;  // asymptotic series from here

// Double-double value hi + lo with |lo| <= ulp(hi)/2.
struct dd {
  double hi, lo;
};

inline dd dd_add(dd a, dd b) {
  double s, e, t, f;
  two_sum(a.hi, b.hi, s, e);
  two_sum(a.lo, b.lo, t, f);
  e += t;
  quick_two_sum(s, e, s, e);
  e += f;
  quick_two_sum(s, e, s, e);
  return {s, e};
}

inline dd dd_mul(dd a, dd b) {
  double p, e;
  two_prod(a.hi, b.hi, p, e);
  e += a.hi * b.lo + a.lo * b.hi;
  quick_two_sum(p, e, p, e);
  return {p, e};
}

// a / b for a double b.
inline dd dd_div(dd a, double b) {
  const double q1 = a.hi / b;
  double p, e;
  two_prod(q1, b, p, e);
  double s, f;
  two_sum(a.hi, -p, s, f);
  f -= e;
  f += a.lo;
  const double q2 = (s + f) / b;
  double hi, lo;
  quick_two_sum(q1, q2, hi, lo);
  return {hi, lo};
}

// --- Si

// Coefficients (−1)^k / ((2k+1)^p·(2k+1)!) of the power series of Si(x)/x
// (p = 1) and of ∫_0^x Si(t)/t dt / x (p = 2) in x², k = 0..12: enough for
// 1e-18 relative at |x| <= 2, where the alternating sums lose under one bit.
constexpr int kSeriesTerms = 13;
struct SeriesCoefficients {
  double v[kSeriesTerms];
};
constexpr SeriesCoefficients series_coefficients(int p) {
  SeriesCoefficients c{};
  double fact = 1.0;  // (2k+1)!
  for (int k = 0; k < kSeriesTerms; ++k) {
    if (k > 0) fact *= static_cast<double>((2 * k) * (2 * k + 1));
    double den = fact;
    for (int i = 0; i < p; ++i) den *= static_cast<double>(2 * k + 1);
    c.v[k] = ((k % 2) ? -1.0 : 1.0) / den;
  }
  return c;
}
constexpr SeriesCoefficients kSiSeries = series_coefficients(1);
constexpr SeriesCoefficients kSsSeries = series_coefficients(2);

double odd_series(const SeriesCoefficients& c, double x) {
  const double y = x * x;
  double s = c.v[kSeriesTerms - 1];
  for (int k = kSeriesTerms - 2; k >= 0; --k) s = s * y + c.v[k];
  return x * s;
}

// Auxiliary functions f, g of Si = π/2 − f·cos x − g·sin x, for 2 < x < 40,
// from the continued fraction E1(ix)·e^(ix) = g − i·f =
// 1/((1+ix) − 1²/((3+ix) − 2²/((5+ix) − …))), evaluated from the bottom up:
// unlike forward (Lentz) evaluation this keeps f and g within an ulp. The
// depth 8 + 200/x converges to the last bit with margin (measured: 87 levels
// suffice at x = 2, 53 at x = 4, 20 at x = 10, 7 at x = 40).
void si_aux_continued_fraction(double x, double& f, double& g) {
  const int depth = 8 + static_cast<int>(200.0 / x);
  double tr = static_cast<double>(2 * depth - 1), ti = x;
  for (int i = depth - 1; i >= 1; --i) {
    // t = (2i−1 + ix) − i²/t
    const double a = static_cast<double>(i) * static_cast<double>(i);
    const double s = a / (tr * tr + ti * ti);
    tr = static_cast<double>(2 * i - 1) - s * tr;
    ti = x + s * ti;
  }
  const double inv = 1.0 / (tr * tr + ti * ti);
  g = tr * inv;
  f = ti * inv;
}

// Asymptotic series f ~ (1/x)·Σ (−1)^k (2k)!/x^(2k), g ~ (1/x²)·Σ (−1)^k
// (2k+1)!/x^(2k), summed until the terms fall below the double precision of
// the sums (x >= 40 reaches that well before the terms turn to grow).
void si_aux_asymptotic(double x, double& f, double& g) {
  const double r = 1.0 / x;
  double t = r;  // n!/x^(n+1)
  double fs = r, gs = 0.0;
  for (int n = 1; n < 200; ++n) {
    t *= static_cast<double>(n) * r;
    const double term = ((n / 2) % 2) ? -t : t;
    if (n % 2)
      gs += term;
    else
      fs += term;
    if (t < 1e-18 * r || n >= x) break;
  }
  f = fs;
  g = gs;
}

// Si for x > 0 (finite).
double si_positive(double x) {
  if (x <= kSiSeriesMax) return odd_series(kSiSeries, x);
  double f, g;
  if (x < kSiAsymptoticMin)
    si_aux_continued_fraction(x, f, g);
  else
    si_aux_asymptotic(x, f, g);
  const double t = f * std::cos(x) + g * std::sin(x);
  return (kHalfPiHi - t) + kHalfPiLo;
}

// --- ∫_0^x Si(t)/t dt

// x·Σ (−1)^k x^(2k) / ((2k+1)²·(2k+1)!) in double-double, for 2 < x < 40:
// the terms grow to about e^x/x^2.5 (2e13 at x = 40) before they cancel,
// which the 106-bit sum absorbs.
double ss_series_dd(double x) {
  dd y;
  two_prod(x, x, y.hi, y.lo);
  y.hi = -y.hi;
  y.lo = -y.lo;
  dd t{1.0, 0.0};  // (−x²)^k / (2k+1)!
  dd s{1.0, 0.0};
  for (int k = 1; k < 400; ++k) {
    const double m = static_cast<double>(2 * k + 1);
    t = dd_div(dd_mul(t, y), static_cast<double>(2 * k) * m);
    const dd term = dd_div(t, m * m);
    s = dd_add(s, term);
    if (std::fabs(term.hi) < 1e-34 * std::fabs(s.hi)) break;
  }
  // x·s, rounded once.
  double p, e;
  two_prod(x, s.hi, p, e);
  return p + (e + x * s.lo);
}

// (π/2)·(ln x + γ) − cos x·Σ_k (−1)^k (2k)! H_2k / x^(2k+1)
//                  − sin x·Σ_k (−1)^k (2k+1)! H_(2k+1) / x^(2k+2),
// H_n the harmonic numbers; from ∫_x^∞ sin(s)·ln(s/x)/s ds integrated by parts.
double ss_asymptotic(double x) {
  const double r = 1.0 / x;
  double t = r;  // n!/x^(n+1)
  double h = 0.0;
  double fs = 0.0, gs = 0.0;
  for (int n = 1; n < 200; ++n) {
    t *= static_cast<double>(n) * r;
    h += 1.0 / static_cast<double>(n);
    const double term = ((n / 2) % 2) ? -t * h : t * h;
    if (n % 2)
      gs += term;
    else
      fs += term;
    if (t * h < 1e-19 || n >= x) break;
  }
  const double osc = std::cos(x) * fs + std::sin(x) * gs;
  return (kHalfPiHi * std::log(x) + kHalfPiGamma) - osc;
}

double ss_positive(double x) {
  if (x <= kSsDoubleMax) return odd_series(kSsSeries, x);
  if (x < kSsAsymptoticMin) return ss_series_dd(x);
  return ss_asymptotic(x);
}

}  // namespace

double sine_integral(double x) {
  if (std::isnan(x)) return x;
  const double ax = std::fabs(x);
  const double v = std::isinf(ax) ? kHalfPiHi : si_positive(ax);
  return std::signbit(x) ? -v : v;
}

double sine_integral_integral(double x) {
  if (std::isnan(x)) return x;
  const double ax = std::fabs(x);
  const double v = std::isinf(ax) ? ax : ss_positive(ax);
  return std::signbit(x) ? -v : v;
}

double hypergeometric_2f3_half(double z) {
  if (std::isnan(z)) return z;
  if (z >= -1.0) {
    // Σ z^k / ((2k+1)²·(2k+1)!/4^k): positive terms for z >= 0, and
    // alternating but dominated by the first for −1 <= z < 0.
    const double y = 4.0 * z;
    double t = 1.0, s = 1.0;
    for (int k = 1; k < 100000; ++k) {
      const double m = static_cast<double>(2 * k + 1);
      t *= y / (static_cast<double>(2 * k) * m);
      const double term = t / (m * m);
      s += term;
      if (std::fabs(term) <= 1e-18 * s || !std::isfinite(s)) break;
    }
    return s;
  }
  if (std::isinf(z)) return 0.0;
  const double x = 2.0 * std::sqrt(-z);
  return ss_positive(x) / x;
}

}  // namespace nli
