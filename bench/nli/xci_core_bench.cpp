// Timing of the cross-channel interference core on the example C+L link:
// 10 spans of 80 km, 96 channels of 64 GBd at 100 GHz, the span profiles
// that Quellor fits with four counter-propagating Raman pumps. One thread.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/nli/example_link_fits.h"
#include "nli/xci_power.h"
#include "nli/xci_stages.h"

namespace {

constexpr std::size_t kSpans = 10, kChannels = 96;

struct ExampleLink {
  std::vector<double> Ls_km, center, rate, P, beta2, beta3, beta4, n2, NA, a_fiber, coeff;
  nli::XciFields fields;

  ExampleLink() {
    const std::size_t S = kSpans, C = kChannels, n = S * C;
    for (std::size_t s = 0; s < S; ++s) {
      Ls_km.push_back(80.0);
      beta2.push_back(-21.7);
      beta3.push_back(0.14);
      beta4.push_back(0.0);
      n2.push_back(2.6e-20);
      NA.push_back(0.12);
      a_fiber.push_back(4.1e-6);
    }
    for (std::size_t ch = 0; ch < C; ++ch) {
      const double band_start = ch < 48 ? 186.0e12 : 191.2e12;
      center.push_back(band_start + 100e9 * static_cast<double>(ch % 48));
      rate.push_back(64e9);
    }
    // 0 dBm at every span input, with a small ripple so that no two spans
    // carry exactly alike.
    P.resize((S + 1) * C);
    for (std::size_t ch = 0; ch < C; ++ch)
      for (std::size_t s = 0; s <= S; ++s)
        P[s + ch * (S + 1)] = 1e-3 * (1.0 + 0.01 * static_cast<double>((s + 3 * ch) % 7));
    coeff.resize(10 * n);
    for (std::size_t ch = 0; ch < C; ++ch)
      for (std::size_t s = 0; s < S; ++s)
        for (std::size_t m = 0; m < 10; ++m)
          coeff[s + ch * S + m * n] = bench_fixture::kExampleLinkFits[ch][m] * (1.0 + 1e-3 * static_cast<double>(s));
    fields.Nspan = S;
    fields.Nch = C;
    fields.c = 299792458.0;
    fields.freq_beta = 193.4e12;
    fields.Ls_km = Ls_km.data();
    fields.center_signal = center.data();
    fields.CH_BR = rate.data();
    fields.P_signal_W = P.data();
    fields.beta2_ps_2_per_km = beta2.data();
    fields.beta3_ps_3_per_km = beta3.data();
    fields.beta4_ps_4_per_km = beta4.data();
    fields.n2 = n2.data();
    fields.NA = NA.data();
    fields.a_fiber = a_fiber.data();
    fields.fitting_coeffi = coeff.data();
  }
};

void BM_ComputeXci(benchmark::State& state) {
  const ExampleLink link;
  std::vector<double> acc(kSpans * kChannels), span(kSpans * kChannels);
  for (auto _ : state) {
    nli::compute_xci(link.fields, acc.data(), span.data());
    benchmark::DoNotOptimize(acc.data());
    benchmark::ClobberMemory();
  }
  const nli::XciCost cost = nli::xci_cost(kSpans, kChannels, 1);
  state.counters["pairs"] = static_cast<double>(kSpans * kChannels * (kChannels - 1));
  state.counters["est_bytes"] = cost.bytes;
  state.counters["est_ops"] = cost.operations;
}
BENCHMARK(BM_ComputeXci)->Unit(benchmark::kMillisecond);

// The two expensive stages alone: the profile autocorrelations (once per span
// and channel) and the pair sums.
void BM_XciProfiles(benchmark::State& state) {
  const ExampleLink link;
  nli::XciTables tables = nli::make_xci_tables(link.fields);
  for (auto _ : state) {
    nli::prepare_xci_profiles(link.fields, 0, kSpans * kChannels, tables);
    benchmark::DoNotOptimize(tables.profile.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_XciProfiles)->Unit(benchmark::kMillisecond);

void BM_XciPairSums(benchmark::State& state) {
  const ExampleLink link;
  nli::XciTables tables = nli::make_xci_tables(link.fields);
  nli::prepare_xci_profiles(link.fields, 0, kSpans * kChannels, tables);
  std::vector<double> span(kSpans * kChannels);
  for (auto _ : state) {
    for (std::size_t s = 0; s < kSpans; ++s) nli::xci_span_victims(link.fields, tables, s, 0, kChannels, span.data());
    benchmark::DoNotOptimize(span.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kSpans * kChannels * (kChannels - 1)));
}
BENCHMARK(BM_XciPairSums)->Unit(benchmark::kMillisecond);

}  // namespace
