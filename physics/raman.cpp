#include "physics/raman.h"

#include <cmath>

#include "parallel/thread_pool.h"
#include "physics/constants.h"

namespace physics {

double effective_area(double f, double c, double NA, double a) { return effective_area(f, c, Fibre{a, NA}); }

double gain_curve_lookup(double x, const double* xs, const double* ys, std::size_t n) {
  if (n == 0) return 0.0;
  std::size_t i = 0;
  while (i < n && !(x < xs[i])) ++i;
  if (i == n) return ys[n - 1];  // at/above the top, or NaN
  if (i == 0) return ys[0];
  const double s = (ys[i] - ys[i - 1]) / (xs[i] - xs[i - 1]);
  return (ys[i] - xs[i] * s) + x * s;
}

std::vector<double> raman_gain_matrix(std::size_t N, double c, double a, double NA, const double* dF, const double* Fp,
                                      double fR, const double* ys, const double* xs, std::size_t n) {
  const double K = (kTwoPi * a) * NA;
  const double aref_p = marcuse_area(c / (K * fR), a);
  std::vector<double> G(N * N, 0.0);
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t k = 0; k < N; ++k) {
      const std::size_t at = i + k * N;
      const double delta = dF[at];
      const double p = Fp[at];
      const double d = fR - delta;
      if (d == 0.0) continue;  // shift at the reference pump itself: no signal
      const double r = gain_curve_lookup(delta, xs, ys, n);
      const double s = p - delta;
      const double aref_s = marcuse_area(c / (K * d), a);
      const double a_s = marcuse_area(c / (K * s), a);
      const double a_p = marcuse_area(c / (K * p), a);
      const double v = r * ((s / d) * ((aref_s + aref_p) / (a_p + a_s)));
      G[at] = std::isfinite(v) ? v : 0.0;
    }
  }
  return G;
}

FrequencyMatrices frequency_matrices(std::size_t N, const double* f) {
  FrequencyMatrices m;
  m.Fk.resize(N * N);
  m.Fi.resize(N * N);
  m.dF1.resize(N * N);
  m.dF2.resize(N * N);
  for (std::size_t k = 0; k < N; ++k) {
    for (std::size_t i = 0; i < N; ++i) {
      const std::size_t at = i + k * N;
      m.Fk[at] = f[k];
      m.Fi[at] = f[i];
      m.dF1[at] = f[k] - f[i];
      m.dF2[at] = f[i] - f[k];
    }
  }
  return m;
}

std::vector<double> raman_coupling_matrix(std::size_t N, const double* f, const FrequencyMatrices& fm, double c,
                                          double a, double NA, double fR, const double* ys, const double* xs,
                                          std::size_t n, parallel::ThreadPool& pool) {
  // The two gain matrices are independent: one task each.
  std::vector<double> G1, G2;
  pool.run(2, [&](std::size_t which, std::size_t) {
    if (which == 0)
      G1 = raman_gain_matrix(N, c, a, NA, fm.dF1.data(), fm.Fk.data(), fR, ys, xs, n);
    else
      G2 = raman_gain_matrix(N, c, a, NA, fm.dF2.data(), fm.Fi.data(), fR, ys, xs, n);
  });
  std::vector<double> C(N * N);
  for (std::size_t k = 0; k < N; ++k) {
    for (std::size_t i = 0; i < N; ++i) {
      const std::size_t at = k + i * N;
      C[at] = f[i] >= f[k] ? G1[at] : -(f[k] / f[i]) * G2[at];
    }
  }
  return C;
}

std::vector<double> raman_coupling_matrix(std::size_t N, const double* f, const FrequencyMatrices& fm, double c,
                                          double a, double NA, double fR, const double* ys, const double* xs,
                                          std::size_t n) {
  parallel::ThreadPool inline_pool(1);
  return raman_coupling_matrix(N, f, fm, c, a, NA, fR, ys, xs, n, inline_pool);
}

std::vector<double> raman_coupling_matrix(std::size_t N, const double* f, double c, double a, double NA, double fR,
                                          const double* ys, const double* xs, std::size_t n) {
  return raman_coupling_matrix(N, f, frequency_matrices(N, f), c, a, NA, fR, ys, xs, n);
}

}  // namespace physics
