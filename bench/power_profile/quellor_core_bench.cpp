// Whole Quellor core calls (set-up, every span's solve, profiles in W and
// fits) on the example link of examples/example_link_params.m: 96 signals
// (L and C band, 1 mW), 4 counter-propagating pumps (1425–1495 nm, 745 mW
// in all), 80 km spans sampled every 100 m (801 samples), the silica gain
// curve of examples/data. Each case runs with 1 and with 2 threads; one sweep
// is timed on its own, and the N×N by N×nz coupling product alone on each
// instruction-set path of the kernel.
//   build/bench/power_profile/quellor_core_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "parallel/thread_pool.h"
#include "power_profile/coupling_kernel.h"
#include "simd/lanes.h"
#include "power_profile/power_profile_link.h"
#include "power_profile/span_solver.h"
#include "physics/raman.h"
#include "tests/support/silica_gain_curve.h"

namespace {

struct ExampleLink {
  power_profile::ProfileFields in;
  std::vector<std::size_t> nz;
  std::vector<double> a_fiber, NA, Ls_km, center_signal, freq_pump_Hz, P_signal_W, P_pump_W, alpha_signal, alpha_pump,
      direction_signal, direction_pump, freq_Raman, C_R, freq_C_R;
};

ExampleLink example_link(std::size_t spans, bool pumps) {
  ExampleLink l;
  const double c = 299792458.0;
  const std::size_t S = spans, Ns = 96, Np = pumps ? 4 : 0;
  const double per_dB_km = 1.0 / (10.0 * std::log10(std::exp(1.0))) / 1000.0 / 2.0;  // dB/km -> field 1/m
  for (std::size_t k = 0; k < 48; ++k) l.center_signal.push_back(186.0e12 + 100e9 * static_cast<double>(k));
  for (std::size_t k = 0; k < 48; ++k) l.center_signal.push_back(191.2e12 + 100e9 * static_cast<double>(k));
  const double pump_nm[] = {1425, 1445, 1465, 1495}, pump_mW[] = {350, 165, 95, 135},
               pump_dB_km[] = {0.29, 0.28, 0.27, 0.26};
  for (std::size_t p = 0; p < Np; ++p) l.freq_pump_Hz.push_back(c / (pump_nm[p] * 1e-9));
  l.P_signal_W.assign((S + 1) * Ns, 1e-3);
  for (std::size_t p = 0; p < Np; ++p)
    for (std::size_t r = 0; r <= S; ++r) l.P_pump_W.push_back(pump_mW[p] * 1e-3);
  l.alpha_signal.assign(S * Ns, 0.2 * per_dB_km);
  for (std::size_t p = 0; p < Np; ++p)
    for (std::size_t s = 0; s < S; ++s) l.alpha_pump.push_back(pump_dB_km[p] * per_dB_km);
  l.direction_signal.assign(Ns, 1.0);
  l.direction_pump.assign(Np, -1.0);
  l.a_fiber.assign(S, 4.1e-6);
  l.NA.assign(S, 0.12);
  l.Ls_km.assign(S, 80.0);
  l.freq_Raman.assign(S, c / 1450e-9);
  std::vector<double> shift, gain;
  fixture::read_silica_gain_curve(shift, gain);
  for (std::size_t j = 0; j < shift.size(); ++j)
    for (std::size_t s = 0; s < S; ++s) {
      l.freq_C_R.push_back(shift[j]);
      l.C_R.push_back(gain[j]);
    }

  power_profile::ProfileFields& in = l.in;
  in.Ns = Ns;
  in.Np = Np;
  in.Nspan = S;
  in.deg = 9;
  in.c = c;
  in.deltaz = 100.0;
  in.a_fiber = l.a_fiber.data();
  in.NA = l.NA.data();
  in.Ls_km = l.Ls_km.data();
  in.center_signal = l.center_signal.data();
  in.freq_pump_Hz = l.freq_pump_Hz.data();
  in.P_signal_W = l.P_signal_W.data();
  in.P_pump_W = l.P_pump_W.data();
  in.alpha_signal = l.alpha_signal.data();
  in.alpha_pump = l.alpha_pump.data();
  in.direction_signal = l.direction_signal.data();
  in.direction_pump = l.direction_pump.data();
  in.freq_Raman = l.freq_Raman.data();
  in.gain_curves.gain = l.C_R.data();
  in.gain_curves.shift = l.freq_C_R.data();
  in.gain_curves.rows = S;
  in.gain_curves.cols = shift.size();
  for (std::size_t s = 0; s < S; ++s)
    l.nz.push_back(static_cast<std::size_t>(power_profile::span_samples(l.Ls_km[s], in.deltaz)));
  return l;
}

// Args: spans, pumps (0 or 1), threads, solver (0 the ramp, 1 converged).
void BM_QuellorCore(benchmark::State& state) {
  ExampleLink l = example_link(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
  const std::size_t threads = static_cast<std::size_t>(state.range(2));
  if (state.range(3) != 0) l.in.solver = power_profile::SolverKind::converged;
  const std::size_t N = l.in.Ns + l.in.Np, terms = static_cast<std::size_t>(l.in.deg) + 1;
  std::vector<std::vector<double>> cells;
  std::vector<double*> profiles;
  for (std::size_t nz : l.nz) cells.emplace_back(nz * (N + 1));
  for (std::vector<double>& cell : cells) profiles.push_back(cell.data());
  std::vector<double> coeffs(l.in.Nspan * l.in.Ns * terms);
  std::vector<double> iterations(l.in.Nspan), residual(l.in.Nspan);
  for (auto _ : state) {
    power_profile::ConvergenceOutputs convergence{iterations.data(), residual.data(), {}};
    const auto diverged =
        power_profile::compute_power_profiles(l.in, l.nz.data(), threads, profiles.data(), coeffs.data(), &convergence);
    if (diverged) state.SkipWithError("diverged");
    if (convergence.not_converged) state.SkipWithError("not converged");
    benchmark::DoNotOptimize(coeffs.data());
  }
  if (state.range(3) != 0) {
    double most = 0.0, total = 0.0;
    for (double v : iterations) {
      most = std::fmax(most, v);
      total += v;
    }
    state.counters["iterations_max"] = most;
    state.counters["iterations_mean"] = total / static_cast<double>(iterations.size());
  }
}

// The example span as the solver sees it.
struct SweepCase {
  ExampleLink l = example_link(1, true);
  std::vector<double> Cd, h, z, P0, A2, Dir;
  std::size_t N = 0, nz = 0;
  power_profile::SpanInputs inputs() const {
    return power_profile::SpanInputs{l.in.Ns, N, nz, Cd.data(), h.data(), P0.data(), A2.data(), z.data(), Dir.data()};
  }
};

// Fills c in place: its link's fields point into its own vectors.
void prepare_sweep_case(SweepCase& c) {
  const power_profile::LinkArrays a = power_profile::prepare_link(c.l.in);
  c.N = a.N;
  c.nz = c.l.nz[0];
  c.Cd = physics::raman_coupling_matrix(c.N, a.f.data(), a.freq, c.l.in.c, physics::Fibre{c.l.a_fiber[0], c.l.NA[0]},
                                        c.l.freq_Raman[0], a.curves[0].curve());
  for (std::size_t i = 0; i < c.N; ++i)
    for (std::size_t k = 0; k < c.N; ++k) c.Cd[k + i * c.N] = a.Dir[k] * c.Cd[k + i * c.N];
  c.Dir = a.Dir;
  for (std::size_t j = 0; j < c.nz; ++j) {
    c.z.push_back(static_cast<double>(j) * c.l.in.deltaz);
    c.h.push_back(j == 0 ? 0.0 : c.l.in.deltaz);
  }
  for (std::size_t k = 0; k < c.N; ++k) {
    c.P0.push_back(a.Pmat[0 + k * 2]);
    c.A2.push_back(a.A2[k]);
  }
}

// One sweep of the solver, with 1 or 2 threads, from a solved profile.
void BM_Sweep(benchmark::State& state) {
  SweepCase c;
  prepare_sweep_case(c);
  parallel::ThreadPool pool(static_cast<std::size_t>(state.range(0)));
  power_profile::SpanSolver solver;
  solver.solve(c.inputs(), pool);
  for (auto _ : state) {
    solver.sweep(8.9, pool);  // pumps pinned near their launch power
    benchmark::ClobberMemory();
  }
  state.counters["threads_used"] = static_cast<double>(pool.size());
}

// The coupling product Cd·S of a whole span on one thread, by each path of
// the kernel this processor runs (0 scalar, 1 AVX2, 2 AVX-512); all give the
// same bits.
void BM_CouplingProduct(benchmark::State& state) {
  using Path = power_profile::CouplingKernel::Path;
  const Path path = static_cast<Path>(state.range(0));
  if (path > power_profile::CouplingKernel::best_path()) {
    state.SkipWithError("path not supported here");
    return;
  }
  SweepCase c;
  prepare_sweep_case(c);
  parallel::ThreadPool pool(1);
  power_profile::SpanSolver solver;
  solver.solve(c.inputs(), pool);
  power_profile::CouplingKernel kernel;
  kernel.prepare(c.N, c.Cd.data(), path);
  const std::size_t ld = solver.stride();
  std::vector<double> store;
  double* const y = simd::aligned_zeros(store, ld * c.nz);
  for (auto _ : state) {
    kernel.product(solver.profile(), ld, 0, c.nz, y);
    benchmark::DoNotOptimize(y);
    benchmark::ClobberMemory();
  }
  state.SetLabel(power_profile::CouplingKernel::name(path));
}

}  // namespace

// Each case with the ramp and then the converged solver, side by side.
BENCHMARK(BM_QuellorCore)
    ->ArgNames({"spans", "pumps", "threads", "converged"})
    ->Args({1, 1, 1, 0})
    ->Args({1, 1, 1, 1})
    ->Args({1, 1, 2, 0})
    ->Args({1, 1, 2, 1})
    ->Args({10, 1, 1, 0})
    ->Args({10, 1, 1, 1})
    ->Args({10, 1, 2, 0})
    ->Args({10, 1, 2, 1})
    ->Args({1, 0, 1, 0})
    ->Args({1, 0, 1, 1})
    ->Args({1, 0, 2, 0})
    ->Args({1, 0, 2, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sweep)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CouplingProduct)->ArgName("path")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
