#include "nli/sci_power.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/nli/sci_link.h"

namespace {

using nli_test::SciLink;

TEST(ComputeSci, MatchesAnIndependentEvaluationOfASmallLink) {
  // sci_reference.py: every formula in mpmath at 50 digits, the kernel by
  // quadrature of its one-dimensional form; element s + 3*ch.
  const double expected[] = {
      5.188523395404305968115825e-7, 5.810079605998713094335137e-7, 6.537073557480405466634055e-7,
      6.459137690048680663252213e-6, 7.083503620009728399200377e-6, 7.51350021113209174154936e-6,
      1.818215264768056731855313e-8, 3.066362082788765324566347e-8, 4.132991470069578380493419e-8,
  };
  const std::vector<double> sci = SciLink(3).sci();
  for (std::size_t k = 0; k < 9; ++k)
    EXPECT_NEAR(sci[k], expected[k], 1e-13 * expected[k]) << "span " << k % 3 << ", channel " << k / 3;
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
