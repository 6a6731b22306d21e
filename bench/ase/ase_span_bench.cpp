// One span of a C+L link (96 signals, 4 counter-propagating pumps, 80 km
// sampled every 100 m: 801 profile rows), integrated with the plain
// right-hand side and with the per-row sums.
//   build-ase/bench/ase/ase_span_bench
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "ase/ase_propagation.h"
#include "physics/raman.h"
#include "tests/support/synthetic_link.h"

namespace {

struct Span {
  std::size_t N = 0, R = 0;
  std::vector<double> f, profile, K, theta, alpha, B, zg, A0;
  ase::SpanData data;
};

// Synthetic but realistic profiles: signals decay at 0.2 dB/km and pick up
// about 6 dB of Raman gain in the last kilometres, pumps launched backwards at
// 200 mW decay at 0.25 dB/km towards z = 0.
Span c_plus_l_span() {
  Span s;
  const std::size_t Ns = 96, Np = 4;
  const double L = 80e3, dz = 100.0, h = 6.62607015e-34;
  s.N = Ns + Np;
  s.R = static_cast<std::size_t>(L / dz) + 1;
  const std::size_t N = s.N, R = s.R;
  s.f.resize(N);
  for (std::size_t i = 0; i < Ns; ++i) s.f[i] = 186.1e12 + 100e9 * static_cast<double>(i);
  const double pumps[Np] = {199.0e12, 201.0e12, 203.0e12, 206.0e12};
  for (std::size_t p = 0; p < Np; ++p) s.f[Ns + p] = pumps[p];

  fixture::SpanShape shape;
  shape.signals = Ns;
  shape.pumps = Np;
  shape.rows = R;
  shape.dz = dz;
  shape.signal_loss = fixture::power_attenuation(0.2);
  shape.pump_loss = fixture::power_attenuation(0.25);
  shape.raman_rise = 1.4;
  fixture::SpanProfiles span = fixture::synthetic_span(shape);
  s.zg = std::move(span.z);
  s.profile = std::move(span.power);

  const fixture::GainCurveSamples& curve = fixture::silica_like_gain_curve();
  s.K = physics::raman_coupling_matrix(N, s.f.data(), 299792458.0, physics::Fibre{4.1e-6, 0.12},
                                       fixture::kGainCurvePumpHz,
                                       physics::GainCurve{curve.shift.data(), curve.gain.data(), curve.shift.size()});
  s.theta = ase::thermal_occupancy_matrix(N, s.f.data(), h, 1.380649e-23, 298.0);
  s.alpha.assign(N, shape.signal_loss);
  for (std::size_t k = Ns; k < N; ++k) s.alpha[k] = shape.pump_loss;
  s.B.assign(N, 0.0);
  for (std::size_t k = 0; k < Ns; ++k) s.B[k] = 64e9;
  s.A0.assign(N, 0.0);

  s.data.N = N;
  s.data.R = R;
  s.data.Pprof = s.profile.data();
  s.data.K = s.K.data();
  s.data.Theta = s.theta.data();
  s.data.alpha = s.alpha.data();
  s.data.h = h;
  s.data.nu = s.f.data();
  s.data.B = s.B.data();
  s.data.dz = dz;
  return s;
}

void run_span(benchmark::State& state, ase::Evaluation how) {
  const Span s = c_plus_l_span();
  std::vector<double> rec(s.R * s.N);
  for (auto _ : state) {
    ase::propagate_ase(s.zg.data(), s.A0.data(), s.data, rec.data(), how);
    benchmark::DoNotOptimize(rec.data());
    benchmark::ClobberMemory();
  }
}

void BM_span_plain(benchmark::State& state) { run_span(state, ase::Evaluation::plain); }
void BM_span_row_sums(benchmark::State& state) { run_span(state, ase::Evaluation::row_sums); }

BENCHMARK(BM_span_plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_span_row_sums)->Unit(benchmark::kMillisecond);

}  // namespace
