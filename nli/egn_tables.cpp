#include "nli/egn_tables.h"

#include <cmath>

namespace nli {

namespace {

constexpr int kDegree = 9;
// Below this |qL| the moments come from their power series, above it from the
// upward recurrence, which amplifies rounding by about 9!/|qL|^9 (1.4 at 4).
constexpr double kSeriesBelow = 4.0;
constexpr int kSeriesTerms = ProfileTransform::kSeriesTerms;

struct Reciprocals {
  double v[kSeriesTerms + kDegree + 2];
  Reciprocals() {
    v[0] = 0.0;
    for (int n = 1; n < kSeriesTerms + kDegree + 2; ++n) v[n] = 1.0 / n;
  }
};

struct GaussRule {
  double x[kGaussPoints], w[kGaussPoints];
  GaussRule() {
    // Roots of P_8 by Newton's method from Chebyshev guesses.
    for (int i = 0; i < kGaussPoints; ++i) {
      double z = std::cos(M_PI * (i + 0.75) / (kGaussPoints + 0.5)), dp = 0.0;
      for (int it = 0; it < 100; ++it) {
        double p0 = 1.0, p1 = z;
        for (int n = 2; n <= kGaussPoints; ++n) {
          const double p2 = ((2.0 * n - 1.0) * z * p1 - (n - 1.0) * p0) / n;
          p0 = p1;
          p1 = p2;
        }
        dp = kGaussPoints * (z * p1 - p0) / (z * z - 1.0);
        const double dz = p1 / dp;
        z -= dz;
        if (std::fabs(dz) < 1e-16) break;
      }
      x[i] = z;
      w[i] = 2.0 / ((1.0 - z * z) * dp * dp);
    }
  }
};

const GaussRule& rule() {
  static const GaussRule r;
  return r;
}

}  // namespace

const double* gauss_nodes() { return rule().x; }
const double* gauss_weights() { return rule().w; }

Complex span_profile_transform(double L, const double* d, double q) {
  // Real arithmetic throughout: std::complex's checked products are slow.
  const double y = q * L;
  double re = 0.0, im = 0.0;
  if (std::fabs(y) < kSeriesBelow) {
    // Σ_r (iy)^r/r! · Σ_j d_j/(j+r+1), stopping once y^r/r! is below 1e-20.
    static const Reciprocals inverse;
    double t = 1.0;  // |y|^r/r!
    for (int r = 0; r < kSeriesTerms; ++r) {
      double moment = 0.0;
      for (int j = 0; j <= kDegree; ++j) moment += d[j] * inverse.v[j + r + 1];
      const double term = t * moment;
      switch (r % 4) {  // i^r
        case 0: re += term; break;
        case 1: im += term; break;
        case 2: re -= term; break;
        default: im -= term; break;
      }
      t *= y * inverse.v[r + 1];
      if (std::fabs(t) < 1e-20) break;
    }
  } else {
    // m_0 = (e^{iy} − 1)/(iy), m_j = (e^{iy} − j·m_{j−1})/(iy); 1/(iy) = −i/y.
    const double c = std::cos(y), sn = std::sin(y), inv = 1.0 / y;
    double mr = sn * inv, mi = (1.0 - c) * inv;  // (c − 1 + i·sn)·(−i/y)
    re = d[0] * mr;
    im = d[0] * mi;
    for (int j = 1; j <= kDegree; ++j) {
      const double ar = c - j * mr, ai = sn - j * mi;
      mr = ai * inv;
      mi = -ar * inv;
      re += d[j] * mr;
      im += d[j] * mi;
    }
  }
  return Complex(L * re, L * im);
}

ProfileTransform::ProfileTransform(double L, const double* d) : L_(L) {
  static const Reciprocals inverse;
  // p^{(k)}(1) = Σ_{j>=k} d_j·j!/(j−k)!, p^{(k)}(0) = k!·d_k; term k carries
  // (−1)^k·(−i)^{k+1}/y^{k+1}: −i, +i, −i, … for k = 0, 2, 4, …; +1, −1, … for k = 1, 3, …
  for (int k = 0; k <= kDegree; ++k) {
    double at_end = 0.0, falling = 1.0;  // j!/(j−k)! for j = k: k!
    for (int n = 2; n <= k; ++n) falling *= n;
    const double at_start = falling * d[k];
    for (int j = k; j <= kDegree; ++j) {
      at_end += d[j] * falling;
      falling = falling * (j + 1) / (j + 1 - k);
    }
    const double sign = (k / 2) % 2 == 0 ? 1.0 : -1.0;
    if (k % 2 == 0) {
      end_even_[k / 2] = -sign * at_end;
      start_even_[k / 2] = -sign * at_start;
    } else {
      end_odd_[k / 2] = sign * at_end;
      start_odd_[k / 2] = sign * at_start;
    }
  }
  double factorial = 1.0;  // r!
  for (int r = 0; r < kSeriesTerms; ++r) {
    if (r > 0) factorial *= r;
    double moment = 0.0;
    for (int j = 0; j <= kDegree; ++j) moment += d[j] * inverse.v[j + r + 1];
    const double sign = (r / 2) % 2 == 0 ? 1.0 : -1.0;  // i^r = ±1 (r even) or ±i (r odd)
    (r % 2 == 0 ? series_even_ : series_odd_)[r / 2] = sign * moment / factorial;
  }
}

bool ProfileTransform::uses_series(double y) { return std::fabs(y) < kSeriesBelow; }

Complex ProfileTransform::series(double y) const {
  // Σ_r (iy)^r/r!·moment_r up to the first r with |y|^r/r! < 1e-20, as
  // span_profile_transform stops (a few terms more at most).
  const double x = std::fabs(y);
  const int terms = x < 0.125 ? 12 : x < 0.5 ? 18 : x < 1.0 ? 22 : x < 2.0 ? 28 : kSeriesTerms;
  const double v = y * y;
  double re = 0.0, im = 0.0;
  for (int m = terms / 2 - 1; m >= 0; --m) {
    re = re * v + series_even_[m];
    im = im * v + series_odd_[m];
  }
  return Complex(L_ * re, L_ * (y * im));
}

Complex ProfileTransform::expansion(double y, double c, double sn) const {
  // With w = 1/y and v = w²: Σ_k α_k·(−i)^{k+1}·w^{k+1} = w²·odd(v) + i·w·even(v).
  const double w = 1.0 / y, v = w * w;
  auto poly = [v](const double* a) { return a[0] + v * (a[1] + v * (a[2] + v * (a[3] + v * a[4]))); };
  const double end_re = v * poly(end_odd_), end_im = w * poly(end_even_);
  const double start_re = v * poly(start_odd_), start_im = w * poly(start_even_);
  return Complex(L_ * (c * end_re - sn * end_im - start_re), L_ * (c * end_im + sn * end_re - start_im));
}

void ProfileTransform::at(std::size_t n, const double* y, const double* c, const double* sn, double* re,
                          double* im) const {
  bool series_range = false;
  for (std::size_t j = 0; j < n; ++j) series_range = series_range || uses_series(y[j]);
  if (series_range) {
    for (std::size_t j = 0; j < n; ++j) {
      const Complex f = at(y[j], c[j], sn[j]);
      re[j] = f.real();
      im[j] = f.imag();
    }
    return;
  }
  // expansion() point by point, written as loops over the points.
  for (std::size_t j = 0; j < n; ++j) {
    const double w = 1.0 / y[j], v = w * w;
    auto poly = [v](const double* a) { return a[0] + v * (a[1] + v * (a[2] + v * (a[3] + v * a[4]))); };
    const double end_re = v * poly(end_odd_), end_im = w * poly(end_even_);
    const double start_re = v * poly(start_odd_), start_im = w * poly(start_even_);
    re[j] = L_ * (c[j] * end_re - sn[j] * end_im - start_re);
    im[j] = L_ * (c[j] * end_im + sn[j] * end_re - start_im);
  }
}

Complex ProfileTransform::at(double y) const {
  if (uses_series(y)) return series(y);
  return expansion(y, std::cos(y), std::sin(y));
}

Complex ProfileTransform::at(double y, double c, double s) const {
  if (uses_series(y)) return series(y);
  return expansion(y, c, s);
}

std::vector<double> graded_edges(double top, double finest, double uniform_from, double width,
                                 std::size_t max_uniform, double uniform_to) {
  std::vector<double> e{0.0};
  if (!(top > 0.0)) return e;
  double x = std::fmin(finest, top);
  if (!(x > 0.0)) x = top;  // no finest panel (a rate beyond range): the doublings below would never end
  e.push_back(x);
  while (x < uniform_from && x < top) {
    x = std::fmin(2.0 * x, std::fmin(uniform_from, top));
    e.push_back(x);
  }
  const double end = std::fmin(top, uniform_to);
  if (x < end) {
    const double wanted = std::ceil((end - x) / width);  // capped while a double, as in table_grid
    std::size_t n = wanted <= static_cast<double>(max_uniform) ? static_cast<std::size_t>(wanted) : max_uniform;
    if (n == 0) n = 1;
    const double step = (end - x) / static_cast<double>(n);
    for (std::size_t k = 1; k < n; ++k) e.push_back(x + step * static_cast<double>(k));
    e.push_back(end);
    x = end;
  }
  while (x < top) {
    x = std::fmin(2.0 * x, top);
    e.push_back(x);
  }
  return e;
}

Complex OddAntiderivative::operator()(double y) const {
  if (y < 0.0) return -std::conj((*this)(-y));
  if (y >= Y) {
    const Complex end = Q.back();
    if (y == Y) return end;
    const double l = std::log(y / Y), v = tail_inverse * (1.0 / Y - 1.0 / y);
    return Complex(end.real() + tail_log.real() * l + v, end.imag() + tail_log.imag() * l);
  }
  const double s = y / h;
  const std::size_t k = cell_of(s, Q.size() - 2);
  const double t = s - static_cast<double>(k);
  const double t2 = t * t, t3 = t2 * t;
  const double h00 = 2.0 * t3 - 3.0 * t2 + 1.0, h10 = (t3 - 2.0 * t2 + t) * h;
  const double h01 = -2.0 * t3 + 3.0 * t2, h11 = (t3 - t2) * h;
  const Complex &q0 = Q[k], &q1 = Q[k + 1], &g0 = g[k], &g1 = g[k + 1];
  return Complex(h00 * q0.real() + h10 * g0.real() + h01 * q1.real() + h11 * g1.real(),
                 h00 * q0.imag() + h10 * g0.imag() + h01 * q1.imag() + h11 * g1.imag());
}

Complex OddAntiderivative::value(double y) const {
  if (y < 0.0) return std::conj(value(-y));
  const double s = y / h;
  // Beyond the table (or NaN) the caller evaluates g; checked while s is a
  // double, since far out it could not become a cell index.
  if (!(s < static_cast<double>(g.size()) - 2.0)) return Complex(NAN, NAN);
  const std::size_t k = static_cast<std::size_t>(s);
  // Cubic through the four nearest edges.
  const double t = s - static_cast<double>(k);
  const double w0 = -t * (t - 1.0) * (t - 2.0) / 6.0, w1 = (t + 1.0) * (t - 1.0) * (t - 2.0) / 2.0;
  const double w2 = -(t + 1.0) * t * (t - 2.0) / 2.0, w3 = (t + 1.0) * t * (t - 1.0) / 6.0;
  const Complex a = k == 0 ? std::conj(g[1]) : g[k - 1];  // g(−h) = conj(g(h))
  const Complex &b = g[k], &c = g[k + 1], &d = g[k + 2];
  return Complex(w0 * a.real() + w1 * b.real() + w2 * c.real() + w3 * d.real(),
                 w0 * a.imag() + w1 * b.imag() + w2 * c.imag() + w3 * d.imag());
}

}  // namespace nli
