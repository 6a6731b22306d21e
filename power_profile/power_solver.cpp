#include "power_profile/power_solver.h"

#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace power_profile {

namespace {

using MatrixMap = Eigen::Map<Eigen::MatrixXd>;
using ConstMatrixMap = Eigen::Map<const Eigen::MatrixXd>;

// Minimum ramp length: at least 19 sweeps per span.
constexpr double kMinRampLength = 20.0;

}  // namespace

void cumulative_trapezoid_weights(std::size_t n, const double* h, double* W) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t next = std::min(i + 1, n - 1);
    const double diag = h[i] * 0.5;
    const double upper = (h[i] + h[next]) * 0.5;
    for (std::size_t j = 0; j < n; ++j) {
      W[i + j * n] = j < i ? 0.0 : (j == i ? diag : upper);
    }
  }
}

std::vector<double> pump_ramp(double t) {
  if (t == 1.0) return std::vector<double>(20, 0.0);
  const double lambda = (std::log10(t) * 10) / 10;
  const double len = std::ceil(lambda * 100);
  // The length goes through a 32-bit integer. Only t = +inf (pumps over a
  // zero signal total) can leave its range, and converting that would be
  // undefined; such a ramp is NaN whatever its length, so take the minimum.
  double n = kMinRampLength;
  if (std::isfinite(len) && len >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
      len <= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    n = static_cast<double>(static_cast<std::int32_t>(len));
  }
  n = std::max(n, kMinRampLength);

  const std::size_t count = static_cast<std::size_t>(n);
  std::vector<double> r(count);
  double sum = 0.0;
  for (std::size_t m = 0; m < count; ++m) {
    r[m] = (1 - static_cast<double>(m) / (n - 1)) * (lambda * 0.2);
    sum = sum + r[m];
  }
  const double scale = (std::log10(t) * 10) / sum;
  for (double& v : r) v = v * scale;
  return r;
}

void coupled_trapezoid_product(std::size_t N, std::size_t nz, const double* Cd, const double* S, const double* h,
                               const double* W, WeightProduct product, double* Y, double* X) {
  if (N == 0 || nz == 0) return;
  MatrixMap y(Y, N, nz);
  y.noalias() = ConstMatrixMap(Cd, N, N) * ConstMatrixMap(S, N, nz);

  if (product == WeightProduct::dense) {
    MatrixMap(X, N, nz).noalias() = y * ConstMatrixMap(W, nz, nz);
    return;
  }

  // Row i of W is 0 left of the diagonal, h_i/2 on it and (h_i + h_next)/2
  // right of it, so column j of Y·W is a prefix sum of the earlier columns
  // of Y with their right-of-diagonal weight plus column j with its own.
  std::vector<double> acc(N, 0.0);
  std::vector<double> poison(N, 0.0);  // NaN once a row met a non-finite value
  for (std::size_t j = 0; j < nz; ++j) {
    const std::size_t next = std::min(j + 1, nz - 1);
    const double diag = h[j] * 0.5;
    const double upper = (h[j] + h[next]) * 0.5;
    const double* yj = Y + j * N;
    double* xj = X + j * N;
    for (std::size_t r = 0; r < N; ++r) {
      const double v = yj[r];
      xj[r] = acc[r] + v * diag;
      acc[r] = acc[r] + v * upper;
      poison[r] = poison[r] + v * 0.0;
    }
  }
  // The dense product multiplies every entry by the zeros left of the
  // diagonal too: a non-finite Y(r,L) makes X(r,j) NaN for all j < L. Keep
  // that, so a diverging sweep reads as NaN (which the driver reports)
  // rather than as stray infinities or zeros.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t r = 0; r < N; ++r) {
    if (!std::isnan(poison[r])) continue;
    std::size_t last = nz;
    while (std::isfinite(Y[r + (last - 1) * N])) --last;
    for (std::size_t j = 0; j + 1 < last; ++j) X[r + j * N] = nan;
  }
}

std::vector<double> solve_power_profiles(std::size_t Ns, std::size_t N, const double* Cd, const double* h,
                                         const double* P0, const double* A2, const double* z, std::size_t nz,
                                         const double* Dir, WeightProduct product) {
  std::vector<double> result(nz * N);
  if (nz == 0 || N == 0) return result;
  Ns = std::min(Ns, N);

  double Ps = 0.0;
  double Pp = 0.0;
  for (std::size_t i = 0; i < Ns; ++i) Ps = Ps + P0[i];
  for (std::size_t i = Ns; i < N; ++i) Pp = Pp + P0[i];
  const double t = std::fmax(Pp / Ps, 1.0);
  const std::vector<double> ramp = pump_ramp(t);

  // S(i,j) = P_i(z_j); pumps start reduced by t.
  std::vector<double> S(N * nz);
  for (std::size_t j = 0; j < nz; ++j) {
    for (std::size_t i = 0; i < N; ++i) {
      const double start = i < Ns ? P0[i] : P0[i] / t;
      S[i + j * N] = std::exp(-A2[i] * z[j]) * start;
    }
  }

  std::vector<double> W;
  if (product == WeightProduct::dense) {
    W.resize(nz * nz);
    cumulative_trapezoid_weights(nz, h, W.data());
  }
  std::vector<double> Y(N * nz);
  std::vector<double> slope(N);  // E(i,j) = slope_i·z_j
  for (std::size_t i = 0; i < N; ++i) slope[i] = -Dir[i] * A2[i];
  std::vector<double> s0(N);

  double level = 0.0;  // ramp level c_m in dB
  for (std::size_t m = 1; m < ramp.size(); ++m) {
    for (std::size_t i = 0; i < N; ++i) s0[i] = S[i];
    // X overwrites S: only column 0 of S is needed afterwards, saved above.
    coupled_trapezoid_product(N, nz, Cd, S.data(), h, W.data(), product, Y.data(), S.data());
    for (std::size_t j = 0; j < nz; ++j) {
      double* col = S.data() + j * N;
      for (std::size_t i = 0; i < N; ++i) {
        col[i] = std::exp(slope[i] * z[j] + col[i]) * s0[i];
      }
    }
    level = level + ramp[m - 1];
    for (std::size_t i = Ns; i < N; ++i) {
      const double target = std::pow(10.0, (10 * std::log10(P0[i] / t) + level) / 10);
      const double factor = target / S[i + (nz - 1) * N];
      for (std::size_t j = 0; j < nz; ++j) S[i + j * N] = S[i + j * N] * factor;
    }
  }

  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t j = 0; j < nz; ++j) result[j + i * nz] = S[i + j * N] * 1000;
  }
  return result;
}

}  // namespace power_profile
