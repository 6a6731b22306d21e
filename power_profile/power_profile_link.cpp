#include "power_profile/power_profile_link.h"

#include <cmath>

#include "power_profile/polynomial_fit.h"
#include "power_profile/power_solver.h"

namespace power_profile {

double span_samples(double Ls_km, double deltaz) { return std::trunc((Ls_km * 1000.0) / deltaz) + 1.0; }

LinkArrays prepare_link(const LinkFields& in) {
  LinkArrays a;
  const std::size_t Ns = in.Ns, Np = in.Np, N = Ns + Np, S = in.Nspan, rows = S + 1;
  a.N = N;
  a.f.resize(N);
  a.Pmat.resize(rows * N);
  a.A2.resize(S * N);
  a.Dir.resize(N);
  for (std::size_t k = 0; k < N; ++k) {
    const bool signal = k < Ns;
    const std::size_t col = signal ? k : k - Ns;
    a.f[k] = signal ? in.center_signal[col] : in.freq_pump_Hz[col];
    a.Dir[k] = signal ? in.direction_signal[col] : in.direction_pump[col];
    const double* P = signal ? in.P_signal_W : in.P_pump_W;
    const double* alpha = signal ? in.alpha_signal : in.alpha_pump;
    for (std::size_t r = 0; r < rows; ++r) a.Pmat[r + k * rows] = P[r + col * rows];
    for (std::size_t s = 0; s < S; ++s) a.A2[s + k * S] = alpha[s + col * S] * 2.0;
  }
  // Gain curve of every span as a contiguous run (row s of the fields).
  const std::size_t n = in.gain_cols;
  a.ys.resize(S * n);
  a.xs.resize(S * n);
  for (std::size_t s = 0; s < S; ++s)
    for (std::size_t j = 0; j < n; ++j) {
      a.ys[s * n + j] = in.C_R[s + j * in.gain_rows];
      a.xs[s * n + j] = in.freq_C_R[s + j * in.gain_rows];
    }
  a.freq = physics::frequency_matrices(N, a.f.data());
  return a;
}

std::vector<double> solve_span(const LinkFields& in, const LinkArrays& a, std::size_t s, std::size_t nz) {
  const std::size_t N = a.N, S = in.Nspan, rows = S + 1, n = in.gain_cols;
  std::vector<double> Cd =
      physics::raman_coupling_matrix(N, a.f.data(), a.freq, in.c, in.a_fiber[s], in.NA[s], in.freq_Raman[s],
                                     a.ys.data() + s * n, a.xs.data() + s * n, n);
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t k = 0; k < N; ++k) Cd[k + i * N] = a.Dir[k] * Cd[k + i * N];

  std::vector<double> z(nz), h(nz, in.deltaz), P0(N), A2(N);
  for (std::size_t j = 0; j < nz; ++j) z[j] = static_cast<double>(j) * in.deltaz;
  h[0] = 0.0;
  for (std::size_t k = 0; k < N; ++k) {
    P0[k] = a.Pmat[s + k * rows];
    A2[k] = a.A2[s + k * S];
  }
  return solve_power_profiles(in.Ns, N, Cd.data(), h.data(), P0.data(), A2.data(), z.data(), nz, a.Dir.data());
}

void fit_span(const LinkFields& in, std::size_t s, const double* R, std::size_t nz, double* fitting_coeffi) {
  const std::size_t S = in.Nspan, Ns = in.Ns, deg = static_cast<std::size_t>(in.deg);
  std::vector<double> z(nz), y(nz), p(deg + 1);
  for (std::size_t j = 0; j < nz; ++j) z[j] = static_cast<double>(j) * in.deltaz;
  for (std::size_t c = 0; c < Ns; ++c) {
    const double* profile = R + c * nz;
    for (std::size_t j = 0; j < nz; ++j) y[j] = profile[j] / profile[0];
    fit_polynomial(z.data(), y.data(), nz, in.deg, p.data());
    for (std::size_t k = 0; k <= deg; ++k) fitting_coeffi[s + c * S + k * S * Ns] = p[deg - k];
  }
}

}  // namespace power_profile
