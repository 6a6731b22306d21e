#include "nli/sci_power.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/nli/sci_link.h"

namespace {

using nli_test::SciLink;

TEST(ComputeSci, MatchesAnIndependentEvaluationOfASmallLink) {
  // sci_reference.py: every formula in mpmath at 50 digits, the kernel by
  // quadrature of its one-dimensional form; element s + 3*ch.  The powers
  // differ at every span boundary, so each span's term and the carried sum
  // must follow the signal's gain through every later span, and the shorter
  // links' coherent build-up is referred to their own end.
  const double expected_sci[] = {
      2.840455509579644639043948e-7, 3.568184648391732067221704e-7, 3.96183231002979865918994e-7,
      3.65154217397611963029331e-6,  4.33272031881324630277045e-6,  4.516645943837324416990802e-6,
      2.66035482324229655902567e-8,  3.34108029675771253340191e-8,  4.44542699787191711608974e-8,
  };
  const double expected_link[] = {
      4.37992267099266627135394e-8,  1.689422469410386727761104e-7, 3.96183231002979865918994e-7,
      5.491057698077571839859458e-7, 2.746238457963116668934706e-6, 4.516645943837324416990802e-6,
      6.298495993626952443856998e-9, 1.74253555335922910347628e-8,  4.44542699787191711608974e-8,
  };
  const SciLink::Outputs out = SciLink(3).both();
  for (std::size_t k = 0; k < 9; ++k) {
    EXPECT_NEAR(out.sci[k], expected_sci[k], 1e-13 * expected_sci[k]) << "span " << k % 3 << ", channel " << k / 3;
    EXPECT_NEAR(out.sci_link[k], expected_link[k], 1e-13 * expected_link[k])
        << "span " << k % 3 << ", channel " << k / 3;
  }
  EXPECT_EQ(out.sci, SciLink(3).sci()) << "asking for the shorter links changes nothing";
}

// An ideal gain at the link end cannot change a signal-to-noise ratio:
// doubling the last row of P_signal_W doubles the SCI at the link end (the
// carried sum and the coherent build-up alike, exactly, since doubling is
// exact in binary) and leaves every shorter link alone.
TEST(ComputeSci, DoublingTheLinkEndPowerDoublesTheSciThere) {
  SciLink link(3);
  const SciLink::Outputs before = link.both();
  for (std::size_t ch = 0; ch < SciLink::kChannels; ++ch) link.P_signal_W[3 + ch * 4] *= 2.0;
  const SciLink::Outputs after = link.both();
  for (std::size_t ch = 0; ch < SciLink::kChannels; ++ch) {
    EXPECT_EQ(after.sci_link[2 + ch * 3], 2.0 * before.sci_link[2 + ch * 3]) << "channel " << ch;
    for (std::size_t s = 0; s < 2; ++s) EXPECT_EQ(after.sci_link[s + ch * 3], before.sci_link[s + ch * 3]);
  }
}

// A channel switched off at the end of span 0 (no power at the start of
// span 1, its fit there NaN as Quellor leaves it) and on again for span 2:
// what it collected leaves with its signal, it adds nothing while dark, and
// no result is NaN; the other channels do not notice.
TEST(ComputeSci, AChannelDarkForASpanHoldsNothingThereAndNeverNaN) {
  const SciLink::Outputs lit = SciLink(3).both();
  SciLink link(3);
  link.P_signal_W[1 + 0 * 4] = 0.0;
  for (std::size_t m = 0; m < SciLink::kPlanes; ++m) link.fitting_coeffi[1 + 0 * 3 + m * 9] = std::nan("");
  const SciLink::Outputs dark = link.both();
  EXPECT_EQ(dark.sci_link[0], 0.0);
  EXPECT_EQ(dark.sci_link[1], 0.0);
  EXPECT_GT(dark.sci_link[2], 0.0);
  EXPECT_LT(dark.sci_link[2], lit.sci_link[2]);
  for (double v : dark.sci) EXPECT_TRUE(std::isfinite(v)) << v;
  for (std::size_t k = 3; k < 9; ++k) {
    EXPECT_EQ(dark.sci[k], lit.sci[k]) << k;
    EXPECT_EQ(dark.sci_link[k], lit.sci_link[k]) << k;
  }
}

// Zero effective dispersion: Si(x)/β2 has the finite limit π²·L·B², so the
// result must be finite and equal to what a tiny dispersion of either sign
// gives.  A tiny β2 moves the result only through x² in the kernel and the
// sine integral and through the dispersion collected before a span in the
// correction factor: under 3e-10 relative for |β2| <= 3e-8 ps²/km.
TEST(ComputeSci, ZeroDispersionGivesTheValueOfTinyDispersion) {
  struct Case {
    const char* what;
    std::size_t spans;
    double beta3, beta4;      // beta2 is 0 in every span
    std::size_t first, last;  // the channels whose beta2_eff is 0
  };
  const Case cases[] = {
      {"no dispersion, one span", 1, 0.0, 0.0, 0, 2},
      {"no dispersion, three spans", 3, 0.0, 0.0, 0, 2},
      {"channel 1 at the zero of beta2_eff, one span", 1, 0.14, 2e-3, 1, 1},
      {"channel 1 at the zero of beta2_eff, three spans", 3, 0.14, 2e-3, 1, 1},
  };
  // x = π²·β2·L·B² lies between 7.6e-10 and 1.1e-8 per 1e-8 ps²/km over the
  // spans and channels, so these values fall on both sides of x = 1e-8, where
  // the limit takes over from the quotient.
  const double tiny[] = {3e-8, -3e-8, 1e-8, -1e-8, 1e-12, -1e-12};
  for (const Case& c : cases) {
    SciLink zero(c.spans);
    zero.beta2.assign(3, 0.0);
    zero.beta3.assign(3, c.beta3);
    zero.beta4.assign(3, c.beta4);
    const std::vector<double> at_zero = zero.sci();
    for (double v : at_zero) EXPECT_TRUE(std::isfinite(v) && v > 0.0) << c.what << ": " << v;
    for (double b2 : tiny) {
      SciLink near = zero;
      near.beta2.assign(3, b2);
      const std::vector<double> at_tiny = near.sci();
      for (std::size_t ch = c.first; ch <= c.last; ++ch)
        for (std::size_t s = 0; s < c.spans; ++s) {
          const std::size_t k = s + ch * c.spans;
          EXPECT_NEAR(at_zero[k], at_tiny[k], 1e-9 * at_tiny[k])
              << c.what << ", beta2 " << b2 << ", span " << s << ", channel " << ch;
        }
    }
  }
}

}  // namespace
