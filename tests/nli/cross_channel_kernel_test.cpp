#include "nli/cross_channel_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/nli/xci_link.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793;

// The span fixtures of interference_kernel_test.cpp with coefficients for z
// in m, each rounded once (to_metres() in tests/nli/xci_reference_values.py):
// the Taylor polynomial of a 0.2 dB/km decay (kTaylorM, in xci_link.h), the
// toolkit's fit of a counter-pumped 80 km span and of a co-pumped 100 km span.
using nli_test::kTaylorM;
const double kRamanFitM[10] = {0.9999992809502083,     -4.502478643227091e-05,  1.0659451632939628e-09,
                               -1.575299800538514e-14, 1.864327016522391e-19,   -1.4970307780717837e-24,
                               9.325390044371187e-30,  -1.0842548219469967e-35, -1.8891690455834236e-40,
                               1.7088988203761895e-45};
const double kCoPumpedFitM[10] = {1.0002518787921457,     -1.1867371088730243e-05, -1.960217059247248e-09,
                                  1.1018430771057284e-13, -3.0849886819952086e-18, 5.462325335987672e-23,
                                  -6.348697059093626e-28, 4.692329741666207e-33,   -1.9961456313932783e-38,
                                  3.7128427522719607e-44};

constexpr double kB = 64e9;  // Hz
constexpr double kL = 80e3;  // m

// The walk-off that gives y = |a|·B·L/2.
double a_for(double y, double L = kL, double B = kB) { return 2.0 * y / (B * L); }

double relative_error(double value, double reference) { return std::fabs(value - reference) / std::fabs(reference); }

struct Reference {
  const double* c;
  double L;
  double a;
  double X;
};

TEST(CrossChannelKernel, MatchesTheDefinitionFromZeroToLargeY) {
  // X = (2/|a|)·∫_0^(|a|B/2) |G(w)|² dw with G(w) = ∫_0^L p(z)e^(iwz) dz
  // exact, by mpmath at mp.dps = 30: quadrature over the first 20 periods of
  // |G|², the rest in closed form with E_n (xci_definition() in
  // tests/nli/xci_reference_values.py); a = 0 is B·(∫p)². B = 64 GHz; a sets
  // y = 0, 1e-6, 1e-2, 0.5, 3, 7, 9, 12, 30, 160, 1e3, 1e4, 1e5 and 1e6 with
  // alternating sign. Measured: at most 6e-14 (co-pumped span, small y),
  // 2e-15 on the others; 1e-12 is the kernel's contract.
  const Reference table[] = {
      {kTaylorM, 80000.0, 0.0, 26807168587010403467.0},
      {kTaylorM, 80000.0, -3.90625e-22, 26807168587010110936.0},
      {kTaylorM, 80000.0, 3.90625e-18, 26807139333978214610.0},
      {kTaylorM, 80000.0, -1.953125e-16, 26734176665877484197.0},
      {kTaylorM, 80000.0, 1.171875e-15, 24355711993966186695.0},
      {kTaylorM, 80000.0, -2.734375e-15, 17257017221338315686.0},
      {kTaylorM, 80000.0, 3.515625e-15, 14482607191594288984.0},
      {kTaylorM, 80000.0, -4.6875e-15, 11768150608770642459.0},
      {kTaylorM, 80000.0, 1.171875e-14, 5352532323287902500.3},
      {kTaylorM, 80000.0, -6.25e-14, 1073151721830293034.0},
      {kTaylorM, 80000.0, 3.90625e-13, 173864374679635695.36},
      {kTaylorM, 80000.0, -3.90625e-12, 17423474255458287.425},
      {kTaylorM, 80000.0, 3.90625e-11, 1742717844733785.6418},
      {kTaylorM, 80000.0, -3.90625e-10, 174275488647726.74035},
      {kRamanFitM, 80000.0, 0.0, 92355024419336728833.0},
      {kRamanFitM, 80000.0, -3.90625e-22, 92355024419333135937.0},
      {kRamanFitM, 80000.0, 3.90625e-18, 92354665130678244213.0},
      {kRamanFitM, 80000.0, -1.953125e-16, 91462621366803812875.0},
      {kRamanFitM, 80000.0, 1.171875e-15, 66646358473830511943.0},
      {kRamanFitM, 80000.0, -2.734375e-15, 32811092476027054721.0},
      {kRamanFitM, 80000.0, 3.515625e-15, 29452268755535536235.0},
      {kRamanFitM, 80000.0, -4.6875e-15, 23611157648139437951.0},
      {kRamanFitM, 80000.0, 1.171875e-14, 10759080961158648275.0},
      {kRamanFitM, 80000.0, -6.25e-14, 2151550640946673423.9},
      {kRamanFitM, 80000.0, 3.90625e-13, 348617747128507964.75},
      {kRamanFitM, 80000.0, -3.90625e-12, 34936683274592119.657},
      {kRamanFitM, 80000.0, 3.90625e-11, 3494416699823410.6412},
      {kRamanFitM, 80000.0, -3.90625e-10, 349449153964628.41653},
      {kCoPumpedFitM, 100000.0, 0.0, 39930172483426856490.0},
      {kCoPumpedFitM, 100000.0, -3.125e-22, 39930172483426445179.0},
      {kCoPumpedFitM, 100000.0, 3.125e-18, 39930131352378981520.0},
      {kCoPumpedFitM, 100000.0, -1.5625e-16, 39827665298097891710.0},
      {kCoPumpedFitM, 100000.0, 9.375e-16, 36609730572253683664.0},
      {kCoPumpedFitM, 100000.0, -2.1875e-15, 27787871143465396091.0},
      {kCoPumpedFitM, 100000.0, 2.8125e-15, 24090651288752196809.0},
      {kCoPumpedFitM, 100000.0, -3.75e-15, 19817156867213600548.0},
      {kCoPumpedFitM, 100000.0, 9.375e-15, 9152804072048833871.1},
      {kCoPumpedFitM, 100000.0, -5e-14, 1828034727782446839.3},
      {kCoPumpedFitM, 100000.0, 3.125e-13, 295851586498988128.55},
      {kCoPumpedFitM, 100000.0, -3.125e-12, 29642792450792965.334},
      {kCoPumpedFitM, 100000.0, 3.125e-11, 2964855559160456.1535},
      {kCoPumpedFitM, 100000.0, -3.125e-10, 296491319057729.24281},
  };
  for (const Reference& r : table) {
    SCOPED_TRACE(r.a);
    EXPECT_LT(relative_error(nli::cross_channel_kernel(r.a, kB, r.L, r.c), r.X), 1e-12);
  }
}

TEST(CrossChannelKernel, SeriesAndClosedFormAgreeAroundTheSwitch) {
  // Each route alone is within 1e-12 from y = 5 (closed form) up to y = 8
  // (series); the kernel switches in between, so it is continuous there to
  // within their sum.
  const double limit = nli::kCrossChannelSeriesLimit;
  const struct {
    const double* c;
    double L;
  } spans[] = {{kTaylorM, kL}, {kRamanFitM, kL}, {kCoPumpedFitM, 100e3}};
  for (const auto& span : spans) {
    for (double y : {5.0, 0.95 * limit, limit, std::nextafter(limit, 10.0), 1.05 * limit, 8.0}) {
      SCOPED_TRACE(y);
      const double a = a_for(y, span.L);
      const double series = nli::cross_channel_kernel_series(a, kB, span.L, span.c);
      const double closed = nli::cross_channel_kernel_closed_form(a, kB, span.L, span.c);
      EXPECT_LT(relative_error(series, closed), 1e-12);
      const double chosen = nli::cross_channel_kernel(a, kB, span.L, span.c);
      EXPECT_EQ(chosen, 0.5 * a * kB * span.L <= limit ? series : closed);
    }
  }
}

// p(z) = 1 − z/128 km on 64 km: ∫p = 64 km − (64 km)²/256 km = 48 km and
// ∫p² = 128 km·(1 − 1/8)/3 = 112/3 km, both by hand.
const double kRamp[10] = {1.0, -1.0 / 128e3, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr double kRampL = 64e3;
constexpr double kRampIntegral = 48e3;
constexpr double kRampSquareIntegral = 112e3 / 3.0;

TEST(CrossChannelKernel, NoWalkOffGivesTheBandwidthTimesTheSquaredProfileIntegral) {
  const double expected = kB * kRampIntegral * kRampIntegral;
  EXPECT_LT(relative_error(nli::cross_channel_kernel(0.0, kB, kRampL, kRamp), expected), 4e-15);
  // and X approaches it continuously as the walk-off vanishes.
  EXPECT_LT(relative_error(nli::cross_channel_kernel(1e-30, kB, kRampL, kRamp), expected), 4e-15);
}

TEST(CrossChannelKernel, LargeWalkOffApproachesTheDecorrelatedLimit) {
  // X → (2π/|a|)·∫p² with a relative deviation −(p(0)² + p(L)²)/(π·y·∫_0^1 q²)
  // to first order in 1/y (q the profile on the unit span: ∫_0^1 q² = 7/12).
  const double slope = -(1.0 + 0.25) / (kPi * (7.0 / 12.0));
  for (double y : {1e3, 1e4, 1e5, 1e6}) {
    SCOPED_TRACE(y);
    const double a = a_for(y, kRampL);
    const double decorrelated = 2.0 * kPi / a * kRampSquareIntegral;
    const double deviation = nli::cross_channel_kernel(a, kB, kRampL, kRamp) / decorrelated - 1.0;
    EXPECT_NEAR(deviation * y, slope, 2e-3 * std::fabs(slope) + 1e-9 * y);
  }
}

TEST(CrossChannelKernel, ScalesWithTheSquareOfTheProfileAndIgnoresTheSignOfTheWalkOff) {
  for (double y : {1e-3, 2.0, 50.0, 3e5}) {
    SCOPED_TRACE(y);
    const double a = a_for(y);
    const double X = nli::cross_channel_kernel(a, kB, kL, kRamanFitM);
    double scaled[10], negated[10];
    for (int m = 0; m < 10; ++m) {
      scaled[m] = 3.0 * kRamanFitM[m];
      negated[m] = -kRamanFitM[m];
    }
    EXPECT_LT(relative_error(nli::cross_channel_kernel(a, kB, kL, scaled), 9.0 * X), 1e-13);
    EXPECT_EQ(nli::cross_channel_kernel(a, kB, kL, negated), X);
    EXPECT_EQ(nli::cross_channel_kernel(-a, kB, kL, kRamanFitM), X);
  }
}

TEST(CrossChannelKernel, NeverNegativeEvenForAProfileWithZeroMean) {
  // p(z) = 1 − 2z/L has ∫p = 0: X → 0 as y → 0, where the evaluation cancels
  // completely; rounding must not take it below zero.
  const double c[10] = {1.0, -2.0 / kRampL, 0, 0, 0, 0, 0, 0, 0, 0};
  for (double y = 1e-9; y < 2e6; y *= 3.7) {
    SCOPED_TRACE(y);
    EXPECT_GE(nli::cross_channel_kernel(a_for(y, kRampL), kB, kRampL, c), 0.0);
    EXPECT_GE(nli::cross_channel_kernel(a_for(y), kB, kL, kCoPumpedFitM), 0.0);
  }
  EXPECT_EQ(nli::cross_channel_kernel(0.0, kB, kRampL, c), 0.0);
}

TEST(CrossChannelKernel, VanishesForZeroLengthOrBandwidthAndKeepsNaNInItsResult) {
  for (double a : {0.0, 1e-15, -3e-13}) {
    EXPECT_EQ(nli::cross_channel_kernel(a, kB, 0.0, kRamanFitM), 0.0);
    EXPECT_EQ(nli::cross_channel_kernel(a, 0.0, kL, kRamanFitM), 0.0);
  }
  const double with_nan[10] = {1.0, kNaN, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(std::isnan(nli::cross_channel_kernel(1e-13, kB, kL, with_nan)));
  EXPECT_TRUE(std::isnan(nli::cross_channel_kernel(kNaN, kB, kL, kRamanFitM)));
}

TEST(CrossChannelKernel, PreparedProfileGivesTheSameValuesForEveryVictim) {
  // Coefficients read with a stride, as from the Nspan x Nch x 10 array.
  double strided[30];
  for (int m = 0; m < 10; ++m) {
    strided[3 * m] = kNaN;
    strided[3 * m + 1] = kCoPumpedFitM[m];
    strided[3 * m + 2] = kNaN;
  }
  nli::CrossChannelProfile profile;
  nli::prepare_cross_channel_profile(100e3, strided + 1, 3, profile);
  for (double a : {0.0, 1e-16, -4e-15, 2e-13}) {
    for (double B : {32e9, 64e9}) {
      EXPECT_EQ(nli::cross_channel_kernel(profile, a, B), nli::cross_channel_kernel(a, B, 100e3, kCoPumpedFitM));
    }
  }
}

}  // namespace
