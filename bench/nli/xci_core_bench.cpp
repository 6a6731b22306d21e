// Timing of the cross-channel interference core on the example C+L link:
// 10 spans of 80 km, 96 channels of 64 GBd at 100 GHz, the span profiles
// that Quellor fits with four counter-propagating Raman pumps; the whole
// call with 1 and 2 threads, its two expensive stages with one.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/nli/example_link_fits.h"
#include "nli/xci_power.h"
#include "nli/xci_stages.h"
#include "tests/nli/xci_link.h"

namespace {

constexpr std::size_t kSpans = 10, kChannels = 96;

// The shared test link, given the example's channel plan, dispersion slope,
// powers and fitted profiles.
struct ExampleLink {
  nli_test::Link link{kSpans, kChannels};
  nli::XciFields fields;

  ExampleLink() {
    const std::size_t S = kSpans, C = kChannels, n = S * C;
    link.beta3.assign(S, 0.14);
    for (std::size_t ch = 0; ch < C; ++ch) {
      const double band_start = ch < 48 ? 186.0e12 : 191.2e12;
      link.center_signal[ch] = band_start + 100e9 * static_cast<double>(ch % 48);
    }
    // 0 dBm at every span input, with a small ripple so that no two spans
    // carry exactly alike.
    for (std::size_t ch = 0; ch < C; ++ch)
      for (std::size_t s = 0; s <= S; ++s)
        link.P_signal_W[s + ch * (S + 1)] = 1e-3 * (1.0 + 0.01 * static_cast<double>((s + 3 * ch) % 7));
    for (std::size_t ch = 0; ch < C; ++ch)
      for (std::size_t s = 0; s < S; ++s)
        for (std::size_t m = 0; m < 10; ++m)
          link.fitting_coeffi[s + ch * S + m * n] =
              bench_fixture::kExampleLinkFits[ch][m] * (1.0 + 1e-3 * static_cast<double>(s));
    fields = link.fields();
  }
};

// Argument: the thread count.
void BM_ComputeXci(benchmark::State& state) {
  const ExampleLink link;
  const std::size_t threads = static_cast<std::size_t>(state.range(0));
  std::vector<double> acc(kSpans * kChannels), span(kSpans * kChannels);
  for (auto _ : state) {
    nli::compute_xci(link.fields, acc.data(), span.data(), threads);
    benchmark::DoNotOptimize(acc.data());
    benchmark::ClobberMemory();
  }
  const nli::XciCost cost = nli::xci_cost(kSpans, kChannels, threads);
  state.counters["pairs"] = static_cast<double>(kSpans * kChannels * (kChannels - 1));
  state.counters["est_bytes"] = cost.bytes;
  state.counters["est_ops"] = cost.operations;
}
BENCHMARK(BM_ComputeXci)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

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
