#include "nli/egn_tables.h"

#include <cmath>

namespace nli {

namespace {

constexpr int kDegree = 9;
// Below this |qL| the moments come from their power series, above it from the
// upward recurrence, which amplifies rounding by about 9!/|qL|^9 (1.4 at 4).
constexpr double kSeriesBelow = 4.0;
constexpr int kSeriesTerms = 36;  // 4^36/36! < 1e-20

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
  const double y = q * L;
  Complex sum = 0.0;
  if (std::fabs(y) < kSeriesBelow) {
    // Σ_r (iy)^r/r! · Σ_j d_j/(j+r+1)
    Complex t = 1.0;
    for (int r = 0; r < kSeriesTerms; ++r) {
      double moment = 0.0;
      for (int j = 0; j <= kDegree; ++j) moment += d[j] / static_cast<double>(j + r + 1);
      sum += t * moment;
      t *= Complex(0.0, y / static_cast<double>(r + 1));
    }
  } else {
    // m_0 = (e^{iy} − 1)/(iy), m_j = (e^{iy} − j·m_{j−1})/(iy).
    const Complex e(std::cos(y), std::sin(y));
    const Complex inv = Complex(0.0, -1.0 / y);
    Complex m = (e - 1.0) * inv;
    sum = d[0] * m;
    for (int j = 1; j <= kDegree; ++j) {
      m = (e - static_cast<double>(j) * m) * inv;
      sum += d[j] * m;
    }
  }
  return L * sum;
}

std::vector<double> graded_edges(double top, double finest, double uniform_from, double width,
                                 std::size_t max_uniform, double uniform_to) {
  std::vector<double> e{0.0};
  if (!(top > 0.0)) return e;
  double x = std::fmin(finest, top);
  e.push_back(x);
  while (x < uniform_from && x < top) {
    x = std::fmin(2.0 * x, std::fmin(uniform_from, top));
    e.push_back(x);
  }
  const double end = std::fmin(top, uniform_to);
  if (x < end) {
    std::size_t n = static_cast<std::size_t>(std::ceil((end - x) / width));
    if (n > max_uniform) n = max_uniform;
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
    return end + tail_log * std::log(y / Y) + tail_inverse * (1.0 / Y - 1.0 / y);
  }
  const double s = y / h;
  std::size_t k = static_cast<std::size_t>(s);
  if (k >= Q.size() - 1) k = Q.size() - 2;
  const double t = s - static_cast<double>(k);
  const double t2 = t * t, t3 = t2 * t;
  const double h00 = 2.0 * t3 - 3.0 * t2 + 1.0, h10 = t3 - 2.0 * t2 + t;
  const double h01 = -2.0 * t3 + 3.0 * t2, h11 = t3 - t2;
  return h00 * Q[k] + (h10 * h) * g[k] + h01 * Q[k + 1] + (h11 * h) * g[k + 1];
}

}  // namespace nli
