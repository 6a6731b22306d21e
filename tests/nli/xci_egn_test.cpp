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
// count, with and without formats.
TEST(EgnCrossChannelLink, IsTheSumOfItsPairs) {
  constexpr std::size_t S = 2, C = 20;
  nli_test::Link link(S, C);
  link.beta3.assign(S, 0.14);
  std::vector<double> phi(C);
  for (std::size_t ch = 0; ch < C; ++ch) phi[ch] = ch % 3 == 0 ? 0.0 : 0.68;
  for (const bool formats : {false, true}) {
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
        two.center_signal = {link.center_signal[i], link.center_signal[k]};
        const double two_phi[2] = {phi[i], phi[k]};
        nli::compute_xci_egn(two.fields(), formats ? two_phi : nullptr, pair_acc.data(), pair_span.data(), 2);
        for (std::size_t s = 0; s < S; ++s) {
          sum[s + i * S] += pair_acc[s];
          sum[s + k * S] += pair_acc[s + S];
        }
      }
    for (std::size_t e = 0; e < S * C; ++e)
      EXPECT_NEAR(sum[e] / acc[e], 1.0, 1e-12) << "span " << e % S << ", channel " << e / S << ", formats " << formats;
  }
}

}  // namespace
