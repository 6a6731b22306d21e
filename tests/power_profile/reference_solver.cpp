#include "tests/power_profile/reference_solver.h"

#include <algorithm>
#include <cmath>

#include "parallel/thread_pool.h"
#include "power_profile/pump_ramp.h"

namespace reference_solver {

void cumulative_trapezoid_weights(std::size_t n, const double* h, double* W) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t next = std::min(i + 1, n - 1);
    for (std::size_t j = 0; j < n; ++j) W[i + j * n] = j < i ? 0.0 : (j == i ? h[i] * 0.5 : (h[i] + h[next]) * 0.5);
  }
}

std::vector<double> dense_profiles(const power_profile::SpanInputs& in) {
  const std::size_t N = in.N, nz = in.nz, Ns = std::min(in.Ns, N);
  std::vector<double> mW(N * nz);
  if (N == 0 || nz == 0) return mW;
  double Ps = 0.0, Pp = 0.0;
  for (std::size_t i = 0; i < Ns; ++i) Ps += in.P0[i];
  for (std::size_t i = Ns; i < N; ++i) Pp += in.P0[i];
  const double t = power_profile::pump_ratio(Ps, Pp);
  const std::vector<double> ramp = power_profile::pump_ramp(t);

  std::vector<double> W(nz * nz), S(N * nz), Y(N * nz), X(N * nz);
  cumulative_trapezoid_weights(nz, in.h, W.data());
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = 0; j < nz; ++j) S[i + j * N] = std::exp(-in.A2[i] * in.z[j]) * (i < Ns ? in.P0[i] : in.P0[i] / t);
  double level = 0.0;
  for (std::size_t m = 1; m < ramp.size(); ++m) {
    level += ramp[m - 1];
    for (std::size_t j = 0; j < nz; ++j)
      for (std::size_t r = 0; r < N; ++r) {
        double y = 0.0;
        for (std::size_t i = 0; i < N; ++i) y += in.Cd[r + i * N] * S[i + j * N];
        Y[r + j * N] = y;
      }
    for (std::size_t j = 0; j < nz; ++j)
      for (std::size_t r = 0; r < N; ++r) {
        double x = 0.0;
        for (std::size_t k = 0; k < nz; ++k) x += Y[r + k * N] * W[k + j * nz];
        X[r + j * N] = x;
      }
    for (std::size_t i = 0; i < N; ++i) {
      const double first = S[i];
      for (std::size_t j = 0; j < nz; ++j) S[i + j * N] = std::exp(-in.Dir[i] * in.A2[i] * in.z[j] + X[i + j * N]) * first;
      if (i < Ns) continue;
      // The pump meets its pinned level at the last sample.
      const double target = std::pow(10.0, (10 * std::log10(in.P0[i] / t) + level) / 10);
      const double factor = target / S[i + (nz - 1) * N];
      for (std::size_t j = 0; j < nz; ++j) S[i + j * N] *= factor;
    }
  }
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = 0; j < nz; ++j) mW[j + i * nz] = S[i + j * N] * 1000;
  return mW;
}

std::vector<double> solver_profiles(const power_profile::SpanInputs& in, std::size_t threads) {
  std::vector<double> mW(in.nz * in.N);
  if (in.nz == 0 || in.N == 0) return mW;
  parallel::ThreadPool pool(threads, threads);
  power_profile::SpanSolver solver;
  solver.solve(in, pool);
  for (std::size_t i = 0; i < in.N; ++i)
    for (std::size_t j = 0; j < in.nz; ++j) mW[j + i * in.nz] = solver.power(i, j) * 1000;
  return mW;
}

}  // namespace reference_solver
