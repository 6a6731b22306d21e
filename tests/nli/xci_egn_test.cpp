// The 'egn' cross-channel core over a whole link: its interferers are worked
// out in groups, on several threads, and their terms joined per victim.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "nli/egn_power.h"
#include "tests/nli/xci_link.h"

namespace {

// The cross-channel interference of a victim is a sum over its interferers:
// on a link of 20 channels (more than one group of interferers at once) the
// result of every victim equals the sum of its pairs, each worked out on a
// link of those two channels alone (which groups nothing), for every thread
// count, with and without formats. With formats the link reads the format
// terms of its farthest pairs (beyond 16 bandwidths) off a curve through
// the others', which a pair alone cannot: there the sum holds to the
// curve's accuracy (the next test bounds it).
TEST(EgnCrossChannelLink, IsTheSumOfItsPairs) {
  constexpr std::size_t S = 2, C = 20;
  std::vector<double> phi(C);
  for (std::size_t ch = 0; ch < C; ++ch) phi[ch] = ch % 3 == 0 ? 0.0 : 0.68;
  // Spans of different fibres give a victim a different γ in each: no curve
  // applies, and the sum holds to rounding with formats too.
  for (const bool differing_fibres : {false, true})
    for (const bool formats : {false, true}) {
      nli_test::Link link(S, C);
      link.beta3.assign(S, 0.14);
      if (differing_fibres) link.a_fiber[1] = 4.5e-6;
      std::vector<double> acc(S * C), span(S * C), acc3(S * C), span3(S * C);
      nli::compute_xci_egn(link.fields(), formats ? phi.data() : nullptr, acc.data(), span.data(), 1);
      nli::compute_xci_egn(link.fields(), formats ? phi.data() : nullptr, acc3.data(), span3.data(), 3);
      EXPECT_EQ(acc3, acc);
      EXPECT_EQ(span3, span);

      std::vector<double> sum(S * C, 0.0), pair_acc(S * 2), pair_span(S * 2);
      for (std::size_t i = 0; i < C; ++i)
        for (std::size_t k = i + 1; k < C; ++k) {
          nli_test::Link two(S, 2);
          two.beta3 = link.beta3;
          two.a_fiber = link.a_fiber;
          two.center_signal = {link.center_signal[i], link.center_signal[k]};
          const double two_phi[2] = {phi[i], phi[k]};
          nli::compute_xci_egn(two.fields(), formats ? two_phi : nullptr, pair_acc.data(), pair_span.data(), 2);
          for (std::size_t s = 0; s < S; ++s) {
            sum[s + i * S] += pair_acc[s];
            sum[s + k * S] += pair_acc[s + S];
          }
        }
      for (std::size_t e = 0; e < S * C; ++e)
        EXPECT_NEAR(sum[e] / acc[e], 1.0, formats && !differing_fibres ? 1e-6 : 1e-12)
            << "span " << e % S << ", channel " << e / S << ", formats " << formats << ", differing fibres "
            << differing_fibres;
    }
}

// Channels sharing a frequency (with each other, or with an interferer)
// leave no curve through them: every result stays finite and the sum of
// its pairs to the curves' accuracy.
TEST(EgnCrossChannelLink, SharedFrequenciesStayFinite) {
  constexpr std::size_t S = 2, C = 24;
  nli_test::Link link(S, C);
  // Channels 8 and 9 within the exact reach of the first channels, which
  // read channels 11 and on off a curve; 22 and 23 among the far ones.
  link.center_signal[9] = link.center_signal[8];
  link.center_signal[C - 1] = link.center_signal[C - 2];
  const std::vector<double> phi(C, 0.68);
  std::vector<double> acc(S * C);
  nli::compute_xci_egn(link.fields(), phi.data(), acc.data(), nullptr, 2);
  std::vector<double> sum(S * C, 0.0), pair_acc(S * 2);
  const double two_phi[2] = {0.68, 0.68};
  for (std::size_t i = 0; i < C; ++i)
    for (std::size_t k = i + 1; k < C; ++k) {
      nli_test::Link two(S, 2);
      two.center_signal = {link.center_signal[i], link.center_signal[k]};
      nli::compute_xci_egn(two.fields(), two_phi, pair_acc.data(), nullptr, 1);
      for (std::size_t s = 0; s < S; ++s) {
        sum[s + i * S] += pair_acc[s];
        sum[s + k * S] += pair_acc[s + S];
      }
    }
  for (std::size_t e = 0; e < S * C; ++e) {
    ASSERT_TRUE(std::isfinite(acc[e])) << "span " << e % S << ", channel " << e / S;
    EXPECT_NEAR(sum[e] / acc[e], 1.0, 1e-6) << "span " << e % S << ", channel " << e / S;
  }
}

// The format terms read off curves: on a C+L-like band of 64 channels
// (100 GHz apart, a gap of 400 GHz after the 32nd, β3 turning the
// dispersion across it; every fifth channel of 32 GBd and one dark in the
// first span, so that the victims of a curve must share bandwidth and lit
// spans), every victim's format correction, the 16QAM result less the
// Gaussian one, equals the sum of its pairs' (each worked out on its own
// two-channel link, where no curve applies) to 1e-5 of that correction,
// span by span.
TEST(EgnCrossChannelLink, FarPairsOnCurvesMatchTheirPairs) {
  constexpr std::size_t S = 2, C = 64, kDark = 40;
  nli_test::Link link(S, C);
  link.beta3.assign(S, 0.14);
  for (std::size_t ch = C / 2; ch < C; ++ch) link.center_signal[ch] += 400e9;
  for (std::size_t ch = 0; ch < C; ch += 5) link.CH_BR[ch] = 32e9;
  link.power(0, kDark) = 0.0;
  const std::vector<double> phi(C, 0.68);
  std::vector<double> gauss(S * C), qam(S * C);
  nli::compute_xci_egn(link.fields(), nullptr, gauss.data(), nullptr, 2);
  nli::compute_xci_egn(link.fields(), phi.data(), qam.data(), nullptr, 2);
  std::vector<double> pairs(S * C, 0.0), acc(S * 2), acc_gauss(S * 2);
  const double two_phi[2] = {0.68, 0.68};
  for (std::size_t i = 0; i < C; ++i)
    for (std::size_t k = i + 1; k < C; ++k) {
      nli_test::Link two(S, 2);
      two.beta3 = link.beta3;
      two.center_signal = {link.center_signal[i], link.center_signal[k]};
      two.CH_BR = {link.CH_BR[i], link.CH_BR[k]};
      for (std::size_t s = 0; s <= S; ++s) {
        two.power(s, 0) = link.power(s, i);
        two.power(s, 1) = link.power(s, k);
      }
      nli::compute_xci_egn(two.fields(), nullptr, acc_gauss.data(), nullptr, 1);
      nli::compute_xci_egn(two.fields(), two_phi, acc.data(), nullptr, 1);
      for (std::size_t s = 0; s < S; ++s) {
        pairs[s + i * S] += acc_gauss[s] - acc[s];
        pairs[s + k * S] += acc_gauss[s + S] - acc[s + S];
      }
    }
  double worst = 0.0;
  for (std::size_t e = 0; e < S * C; ++e) {
    if (e == kDark * S) continue;  // dark in the first span: nothing there
    const double correction = gauss[e] - qam[e];
    ASSERT_GT(correction, 0.0) << "span " << e % S << ", channel " << e / S;
    worst = std::fmax(worst, std::fabs(correction / pairs[e] - 1.0));
  }
  EXPECT_LT(worst, 1e-5);
  EXPECT_GT(worst, 0.0);  // the curves were read (exact pairs would agree to rounding)
}

}  // namespace
