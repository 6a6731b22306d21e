// Timing of the 'egn' model against the closed forms on the example C+L link
// (10 spans of 80 km, 96 channels of 64 GBd at 100 GHz, the fitted profiles
// of four counter-propagating pumps): self- and cross-channel interference,
// Gaussian symbols and 16QAM, with 2 threads. Compare the times as ratios
// within one run.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "bench/nli/example_link_fits.h"
#include "nli/egn_power.h"
#include "nli/sci_power.h"
#include "nli/xci_power.h"
#include "tests/nli/xci_link.h"

namespace {

constexpr std::size_t kSpans = 10, kChannels = 96;

struct ExampleLink {
  nli_test::Link link{kSpans, kChannels};
  nli::XciFields xci;
  nli::SciFields sci;
  std::vector<double> ml = std::vector<double>(24, 0.0), roll_off, phi, alpha;

  ExampleLink() : roll_off(kChannels, 0.1), phi(kChannels, 1.0), alpha(kSpans * kChannels, 0.2 / 8.685889638 / 1000.0) {
    const std::size_t S = kSpans, C = kChannels, n = S * C;
    link.beta3.assign(S, 0.14);
    for (std::size_t ch = 0; ch < C; ++ch)
      link.center_signal[ch] = (ch < 48 ? 186.0e12 : 191.2e12) + 100e9 * static_cast<double>(ch % 48);
    for (std::size_t ch = 0; ch < C; ++ch)
      for (std::size_t s = 0; s < S; ++s)
        for (std::size_t m = 0; m < 10; ++m) link.fitting_coeffi[s + ch * S + m * n] = bench_fixture::kExampleLinkFits[ch][m];
    xci = link.fields();
    ml[8] = 1.0;
    sci.Nspan = S;
    sci.Nch = C;
    sci.ML_factor = ml.data();
    sci.c = xci.c;
    sci.Ls_km = xci.Ls_km;
    sci.center_signal = xci.center_signal;
    sci.freq_beta = xci.freq_beta;
    sci.roll_off = roll_off.data();
    sci.CH_BR = xci.CH_BR;
    sci.PHI = phi.data();
    sci.P_signal_W = xci.P_signal_W;
    sci.beta2_ps_2_per_km = xci.beta2_ps_2_per_km;
    sci.beta3_ps_3_per_km = xci.beta3_ps_3_per_km;
    sci.beta4_ps_4_per_km = xci.beta4_ps_4_per_km;
    sci.n2 = xci.n2;
    sci.NA = xci.NA;
    sci.a_fiber = xci.a_fiber;
    sci.fitting_coeffi = xci.fitting_coeffi;
    sci.alpha_signal = alpha.data();
  }
};

const ExampleLink& example() {
  static const ExampleLink link;
  return link;
}

// Argument: 0 for the closed form, 1 for 'egn' with Gaussian symbols, 2 for 'egn' with 16QAM.
void BM_SelfChannel(benchmark::State& state) {
  const ExampleLink& e = example();
  const std::vector<double> qam16(kChannels, 0.68);
  std::vector<double> out(kSpans * kChannels);
  for (auto _ : state) {
    if (state.range(0) == 0)
      nli::compute_sci(e.sci, out.data());
    else
      nli::compute_sci_egn(e.sci, state.range(0) == 2 ? qam16.data() : nullptr, out.data(), 2);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_SelfChannel)->Arg(0)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CrossChannel(benchmark::State& state) {
  const ExampleLink& e = example();
  const std::vector<double> qam16(kChannels, 0.68);
  std::vector<double> acc(kSpans * kChannels), span(kSpans * kChannels);
  for (auto _ : state) {
    if (state.range(0) == 0)
      nli::compute_xci(e.xci, acc.data(), span.data(), 2);
    else
      nli::compute_xci_egn(e.xci, state.range(0) == 2 ? qam16.data() : nullptr, acc.data(), span.data(), 2);
    benchmark::DoNotOptimize(acc.data());
  }
}
BENCHMARK(BM_CrossChannel)->Arg(0)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
