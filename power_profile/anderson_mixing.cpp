#include "power_profile/anderson_mixing.h"

#include <algorithm>
#include <cmath>

namespace power_profile {

void AndersonMixing::reset(std::size_t n, std::size_t depth) {
  n_ = n;
  depth_ = depth;
  last_f_.assign(n, 0.0);
  last_g_.assign(n, 0.0);
  f_.assign(n, 0.0);
  dF_.assign(n * depth, 0.0);
  dG_.assign(n * depth, 0.0);
  restart();
}

double AndersonMixing::working_doubles(double n, double depth) { return n * (3.0 + 2.0 * depth); }

void AndersonMixing::next(double* x, const double* gx, double damping) {
  const std::size_t n = n_;
  for (std::size_t i = 0; i < n; ++i) f_[i] = gx[i] - x[i];
  if (have_last_ && depth_ > 0) {
    // The newest differences replace the oldest remembered ones.
    newest_ = count_ < depth_ ? count_ : (newest_ + 1) % depth_;
    count_ = std::min(count_ + 1, depth_);
    double* df = dF_.data() + newest_ * n;
    double* dg = dG_.data() + newest_ * n;
    for (std::size_t i = 0; i < n; ++i) {
      df[i] = f_[i] - last_f_[i];
      dg[i] = gx[i] - last_g_[i];
    }
  }
  std::copy(f_.begin(), f_.end(), last_f_.begin());
  std::copy(gx, gx + n, last_g_.begin());
  have_last_ = true;

  // gamma minimises |f - dF·gamma| through the normal equations, solved by
  // Gaussian elimination with a small ridge; m is at most a handful and the
  // ridge keeps nearly parallel steps from producing a wild combination.
  const std::size_t m = count_;
  std::vector<double> A(m * m), b(m), gamma(m);
  for (std::size_t p = 0; p < m; ++p) {
    const double* dp = dF_.data() + p * n;
    double bp = 0.0;
    for (std::size_t i = 0; i < n; ++i) bp += dp[i] * f_[i];
    b[p] = bp;
    for (std::size_t q = 0; q <= p; ++q) {
      const double* dq = dF_.data() + q * n;
      double a = 0.0;
      for (std::size_t i = 0; i < n; ++i) a += dp[i] * dq[i];
      A[p + q * m] = a;
      A[q + p * m] = a;
    }
  }
  double trace = 0.0;
  for (std::size_t p = 0; p < m; ++p) trace += A[p + p * m];
  for (std::size_t p = 0; p < m; ++p) A[p + p * m] += 1e-12 * trace + 1e-300;
  for (std::size_t k = 0; k < m; ++k) {
    const double pivot = A[k + k * m];
    for (std::size_t r = k + 1; r < m; ++r) {
      const double l = A[r + k * m] / pivot;
      for (std::size_t c = k; c < m; ++c) A[r + c * m] -= l * A[k + c * m];
      b[r] -= l * b[k];
    }
  }
  for (std::size_t k = m; k-- > 0;) {
    double s = b[k];
    for (std::size_t c = k + 1; c < m; ++c) s -= A[k + c * m] * gamma[c];
    gamma[k] = s / A[k + k * m];
  }
  bool usable = true;
  for (double g : gamma) usable = usable && std::isfinite(g);

  // x + damping·f - (dX + damping·dF)·gamma, with dX = dG - dF.
  for (std::size_t i = 0; i < n; ++i) x[i] = x[i] + damping * f_[i];
  if (!usable) {
    restart();
    return;
  }
  for (std::size_t p = 0; p < m; ++p) {
    const double* dg = dG_.data() + p * n;
    const double* df = dF_.data() + p * n;
    const double gp = gamma[p];
    for (std::size_t i = 0; i < n; ++i) x[i] -= (dg[i] - (1.0 - damping) * df[i]) * gp;
  }
}

}  // namespace power_profile
