#include "tests/power_profile/example_span.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "physics/raman.h"
#include "tests/support/silica_gain_curve.h"

namespace example_span {

Span::Span(const std::array<double, 4>& pump_W, const std::array<double, 4>& pump_direction, double deltaz,
           power_profile::SolverKind solver) {
  const double c = 299792458.0;
  const std::size_t Ns = 96, Np = 4;
  const double per_dB_km = 1.0 / (10.0 * std::log10(std::exp(1.0))) / 1000.0 / 2.0;  // dB/km -> field 1/m
  for (std::size_t k = 0; k < 48; ++k) center_signal.push_back(186.0e12 + 100e9 * static_cast<double>(k));
  for (std::size_t k = 0; k < 48; ++k) center_signal.push_back(191.2e12 + 100e9 * static_cast<double>(k));
  const double pump_nm[] = {1425, 1445, 1465, 1495}, pump_dB_km[] = {0.29, 0.28, 0.27, 0.26};
  for (std::size_t p = 0; p < Np; ++p) {
    freq_pump_Hz.push_back(c / (pump_nm[p] * 1e-9));
    P_pump_W.push_back(pump_W[p]);
    P_pump_W.push_back(pump_W[p]);  // the row after the span, not read
    alpha_pump.push_back(pump_dB_km[p] * per_dB_km);
    direction_pump.push_back(pump_direction[p]);
  }
  P_signal_W.assign(2 * Ns, 1e-3);
  alpha_signal.assign(Ns, 0.2 * per_dB_km);
  direction_signal.assign(Ns, 1.0);
  a_fiber = {4.1e-6};
  NA = {0.12};
  Ls_km = {80.0};
  freq_Raman = {c / 1450e-9};
  fixture::read_silica_gain_curve(freq_C_R, C_R);

  in.Ns = Ns;
  in.Np = Np;
  in.Nspan = 1;
  in.deg = 9;
  in.c = c;
  in.deltaz = deltaz;
  in.a_fiber = a_fiber.data();
  in.NA = NA.data();
  in.Ls_km = Ls_km.data();
  in.center_signal = center_signal.data();
  in.freq_pump_Hz = freq_pump_Hz.data();
  in.P_signal_W = P_signal_W.data();
  in.P_pump_W = P_pump_W.data();
  in.alpha_signal = alpha_signal.data();
  in.alpha_pump = alpha_pump.data();
  in.direction_signal = direction_signal.data();
  in.direction_pump = direction_pump.data();
  in.freq_Raman = freq_Raman.data();
  in.gain_curves.gain = C_R.data();
  in.gain_curves.shift = freq_C_R.data();
  in.gain_curves.rows = 1;
  in.gain_curves.cols = C_R.size();
  in.solver = solver;
  nz.push_back(static_cast<std::size_t>(power_profile::span_samples(Ls_km[0], deltaz)));

  const power_profile::LinkArrays a = power_profile::prepare_link(in);
  const std::size_t N = a.N;
  Cd = physics::raman_coupling_matrix(N, a.f.data(), a.freq, c, physics::Fibre{a_fiber[0], NA[0]}, freq_Raman[0],
                                      a.curves[0].curve());
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t k = 0; k < N; ++k) Cd[k + i * N] *= a.Dir[k];
  Dir = a.Dir;
  for (std::size_t k = 0; k < N; ++k) {
    A2.push_back(a.A2[k]);
    P0.push_back(a.Pmat[0 + k * 2]);
  }
}

raman_reference::Span Span::reference() const {
  return raman_reference::Span{in.Ns, channels(), nz[0], in.deltaz, Cd.data(), A2.data(), Dir.data(), P0.data()};
}

std::vector<double> solve(const Span& span, std::size_t threads, double* passes) {
  const std::size_t N = span.channels(), nz = span.nz[0];
  std::vector<double> cell(nz * (N + 1)), coeffs(span.in.Ns * 10);
  double* cells[] = {cell.data()};
  double iterations = 0.0, residual = 0.0;
  power_profile::ConvergenceOutputs convergence{&iterations, &residual, {}};
  if (power_profile::compute_power_profiles(span.in, span.nz.data(), threads, cells, coeffs.data(), &convergence))
    throw std::runtime_error("the example span diverged");
  if (convergence.not_converged) throw std::runtime_error("the example span did not converge");
  if (passes != nullptr) *passes = iterations;
  cell.resize(nz * N);
  return cell;
}

}  // namespace example_span
