// One span of a C+L link (96 signals, 4 counter-propagating pumps, 80 km
// sampled every 100 m: 801 profile rows), integrated with the plain
// right-hand side and with the per-row sums.
//   build-ase/bench/ase/ase_span_bench
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "ase/ase_propagation.h"
#include "physics/raman.h"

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
  const double to_rate = 1.0 / (10.0 * std::log10(std::exp(1.0))) / 1000.0;  // dB/km -> 1/m (power)
  const double a_sig = 0.2 * to_rate, a_pump = 0.25 * to_rate;

  s.f.resize(N);
  for (std::size_t i = 0; i < Ns; ++i) s.f[i] = 186.1e12 + 100e9 * static_cast<double>(i);
  const double pumps[Np] = {199.0e12, 201.0e12, 203.0e12, 206.0e12};
  for (std::size_t p = 0; p < Np; ++p) s.f[Ns + p] = pumps[p];

  s.zg.resize(R);
  s.profile.resize(R * N);
  for (std::size_t j = 0; j < R; ++j) {
    const double z = static_cast<double>(j) * dz;
    s.zg[j] = z;
    const double pump_shape = std::exp(-a_pump * (L - z));
    for (std::size_t k = 0; k < Ns; ++k) s.profile[j + k * R] = 1e-3 * std::exp(-a_sig * z + 1.4 * pump_shape);
    for (std::size_t k = Ns; k < N; ++k) s.profile[j + k * R] = 0.2 * pump_shape;
  }

  const double shift_THz[] = {0, 2, 4, 6, 8, 10, 12, 13.2, 14, 15, 16, 18, 20, 25};
  const double gain[] = {0, 0.6, 1.2, 1.7, 2.1, 2.6, 3.4, 4.0, 3.6, 2.0, 1.2, 0.8, 0.5, 0.1};
  std::vector<double> xs, ys;
  for (std::size_t j = 0; j < 14; ++j) {
    xs.push_back(shift_THz[j] * 1e12);
    ys.push_back(gain[j] * 1e-4);
  }
  s.K = physics::raman_coupling_matrix(N, s.f.data(), 299792458.0, 4.1e-6, 0.12, 206e12, ys.data(), xs.data(), 14);
  s.theta = ase::thermal_occupancy_matrix(N, s.f.data(), h, 1.380649e-23, 298.0);
  s.alpha.assign(N, a_sig);
  for (std::size_t k = Ns; k < N; ++k) s.alpha[k] = a_pump;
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
