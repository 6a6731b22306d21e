// One 80 km span of a C+L link: 96 signals at 100 GHz spacing (1 mW each)
// and 4 counter-propagating pumps (1420–1500 nm) carrying 10× the signal
// power. Compares the structured and the dense evaluation of (Cd·S)·W, for a
// whole span and per sweep, against the Cd·S product alone.
//
// Peak memory of one path: run it alone, e.g.
//   /usr/bin/time -v ./power_profile_bench --benchmark_filter='BM_SolveSpan<.*structured>/801$'
// and read "Maximum resident set size".
#include <benchmark/benchmark.h>

#include <Eigen/Core>
#include <cmath>
#include <vector>

#include "physics/raman.h"
#include "power_profile/power_solver.h"

namespace {

using power_profile::WeightProduct;

constexpr std::size_t kSignals = 96;
constexpr std::size_t kPumps = 4;
constexpr std::size_t kN = kSignals + kPumps;
constexpr double kSpan = 80e3;  // m

struct Span {
  std::size_t nz = 0;
  std::vector<double> Cd, h, z, P0, A2, Dir;
};

// The span sampled with nz points (Δz = 80 km / (nz-1); nz = 801 is Δz = 100 m).
Span make_span(std::size_t nz) {
  const double c = 299792458.0;
  std::vector<double> f;
  for (std::size_t i = 0; i < kSignals; ++i) f.push_back(186.1e12 + 100e9 * i);
  for (double wavelength : {1420e-9, 1447e-9, 1474e-9, 1500e-9}) f.push_back(c / wavelength);

  // Triangle-shaped silica gain curve, 0.4 /(W·km) at 13.2 THz.
  const double xs[] = {0.0, 13.2e12, 15e12};
  const double ys[] = {0.0, 4e-4, 0.0};
  const std::vector<double> C0 =
      physics::raman_coupling_matrix(kN, f.data(), c, physics::Fibre{4.1e-6, 0.12}, 206e12, {xs, ys, 3});

  Span s;
  s.nz = nz;
  const double per_db_km = std::log(10.0) / 10 / 1000;  // dB/km of power -> 1/m
  for (std::size_t i = 0; i < kN; ++i) {
    const bool pump = i >= kSignals;
    s.P0.push_back(pump ? 10 * kSignals * 1e-3 / kPumps : 1e-3);
    s.A2.push_back((pump ? 0.25 : 0.2) * per_db_km);
    s.Dir.push_back(pump ? -1.0 : 1.0);
  }
  s.Cd.resize(kN * kN);
  for (std::size_t i = 0; i < kN; ++i)
    for (std::size_t k = 0; k < kN; ++k) s.Cd[k + i * kN] = s.Dir[k] * C0[k + i * kN];
  const double dz = kSpan / static_cast<double>(nz - 1);
  for (std::size_t j = 0; j < nz; ++j) {
    s.h.push_back(j == 0 ? 0.0 : dz);
    s.z.push_back(j * dz);
  }
  return s;
}

// A realistic working profile for the per-sweep products.
std::vector<double> solved_profile(const Span& s) {
  const std::vector<double> R = power_profile::solve_power_profiles(kSignals, kN, s.Cd.data(), s.h.data(), s.P0.data(),
                                                                    s.A2.data(), s.z.data(), s.nz, s.Dir.data());
  std::vector<double> S(kN * s.nz);
  for (std::size_t i = 0; i < kN; ++i)
    for (std::size_t j = 0; j < s.nz; ++j) S[i + j * kN] = R[j + i * s.nz] / 1000;
  return S;
}

template <WeightProduct P>
void BM_SolveSpan(benchmark::State& state) {
  const Span s = make_span(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::vector<double> R = power_profile::solve_power_profiles(kSignals, kN, s.Cd.data(), s.h.data(), s.P0.data(),
                                                                s.A2.data(), s.z.data(), s.nz, s.Dir.data(), P);
    benchmark::DoNotOptimize(R.data());
  }
  state.counters["sweeps"] = static_cast<double>(power_profile::pump_ramp(10.0).size() - 1);
}

template <WeightProduct P>
void BM_SweepProduct(benchmark::State& state) {
  const Span s = make_span(static_cast<std::size_t>(state.range(0)));
  const std::vector<double> S = solved_profile(s);
  std::vector<double> W;
  if (P == WeightProduct::dense) {
    W.resize(s.nz * s.nz);
    power_profile::cumulative_trapezoid_weights(s.nz, s.h.data(), W.data());
  }
  std::vector<double> Y(kN * s.nz), X(kN * s.nz);
  for (auto _ : state) {
    power_profile::coupled_trapezoid_product(kN, s.nz, s.Cd.data(), S.data(), s.h.data(), W.data(), P, Y.data(),
                                             X.data());
    benchmark::DoNotOptimize(X.data());
    benchmark::ClobberMemory();
  }
}

// Cd·S alone: the N×N by N×nz product every sweep needs whatever W is.
void BM_CouplingProduct(benchmark::State& state) {
  const Span s = make_span(static_cast<std::size_t>(state.range(0)));
  const std::vector<double> S = solved_profile(s);
  std::vector<double> Y(kN * s.nz);
  Eigen::Map<const Eigen::MatrixXd> cd(s.Cd.data(), kN, kN), sm(S.data(), kN, s.nz);
  Eigen::Map<Eigen::MatrixXd> y(Y.data(), kN, s.nz);
  for (auto _ : state) {
    y.noalias() = cd * sm;
    benchmark::DoNotOptimize(Y.data());
    benchmark::ClobberMemory();
  }
}

// How far the two paths drift apart over a whole solve (reported, not timed).
void BM_PathAgreement(benchmark::State& state) {
  const Span s = make_span(static_cast<std::size_t>(state.range(0)));
  double worst = 0.0;
  bool finite = true;
  for (auto _ : state) {
    const auto a = power_profile::solve_power_profiles(kSignals, kN, s.Cd.data(), s.h.data(), s.P0.data(), s.A2.data(),
                                                       s.z.data(), s.nz, s.Dir.data(), WeightProduct::structured);
    const auto b = power_profile::solve_power_profiles(kSignals, kN, s.Cd.data(), s.h.data(), s.P0.data(), s.A2.data(),
                                                       s.z.data(), s.nz, s.Dir.data(), WeightProduct::dense);
    for (std::size_t e = 0; e < a.size(); ++e) {
      finite = finite && std::isfinite(a[e]);
      worst = std::fmax(worst, std::fabs(a[e] - b[e]) / std::fabs(b[e]));
    }
  }
  state.counters["max_rel_diff"] = worst;
  state.counters["finite"] = finite ? 1 : 0;
}

}  // namespace

BENCHMARK_TEMPLATE(BM_SolveSpan, WeightProduct::structured)
    ->Unit(benchmark::kMillisecond)
    ->Arg(201)
    ->Arg(401)
    ->Arg(801)
    ->Arg(1601)
    ->Arg(3201);
BENCHMARK_TEMPLATE(BM_SolveSpan, WeightProduct::dense)
    ->Unit(benchmark::kMillisecond)
    ->Arg(201)
    ->Arg(401)
    ->Arg(801)
    ->Arg(1601);
BENCHMARK_TEMPLATE(BM_SweepProduct, WeightProduct::structured)->Unit(benchmark::kMicrosecond)->Arg(801);
BENCHMARK_TEMPLATE(BM_SweepProduct, WeightProduct::dense)->Unit(benchmark::kMicrosecond)->Arg(801);
BENCHMARK(BM_CouplingProduct)->Unit(benchmark::kMicrosecond)->Arg(801);
BENCHMARK(BM_PathAgreement)->Unit(benchmark::kMillisecond)->Arg(801)->Iterations(1);
