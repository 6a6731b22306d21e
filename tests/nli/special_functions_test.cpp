#include "nli/special_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Reference {
  double x;
  double value;
};

// mp.si(x) at mp.dps = 40 (tests/nli/reference_values.py). The points cover
// every method: the power series, the continued fraction, the asymptotic
// form, and both sides of their switches at 2 and 40.
const Reference kSi[] = {
    {1e-300, 1.0000000000000000251e-300}, {1e-08, 1.0000000000000000154e-8}, {0.5, 0.49310741804306668916},
    {1, 0.94608307036718301494},          {2, 1.6054129768026948486},        {4, 1.7582031389490530581},
    {8, 1.5741868217069420521},           {16, 1.6313022682700328861},       {30, 1.566756540030351111},
    {50, 1.5516170724859358947},          {100, 1.5622254668890562934},      {1000.0, 1.5702331219687712181},
    {10000.0, 1.5708915453859619157},     {100000.0, 1.5708063203993941228}, {1e+300, 1.5707963267948966192},
};

// x·mp.hyp2f3(1/2,1/2,3/2,3/2,3/2,−x²/4) at mp.dps = 40; the values at 1e4
// and 1e5 agree to 1e-30 with (π/2)(ln x + γ) + ∫_x^∞ sin(s)·ln(s/x)/s ds
// by mp.quadosc. Both sides of the switches at 2 and 40 are included.
const Reference kSineIntegralIntegral[] = {
    {1e-08, 1.0000000000000000191e-8},   {0.5, 0.49769557028352120356},    {1, 0.98181079939135808871},
    {2, 1.8620172185586506844},          {4, 3.0979158048474013386},       {8, 4.158920623108429175},
    {16, 5.2622798412479099492},         {30, 6.2503781817474764896},      {39.5, 6.6807771516881237015},
    {40.5, 6.7204352769893341568},       {50, 7.0518071130538564443},      {100, 8.1405258222733848354},
    {1000.0, 11.757364039635662996},     {10000.0, 15.374257074080018462}, {100000.0, 18.991149277230885903},
    {10000000.0, 26.224933689649924388},
};

TEST(SineIntegral, MatchesHighPrecisionValuesWithinTwoUlpAndIsOdd) {
  for (const Reference& r : kSi) {
    SCOPED_TRACE(r.x);
    const double v = nli::sine_integral(r.x);
    EXPECT_NEAR(v, r.value, 2 * kEps * std::fabs(r.value));
    EXPECT_EQ(nli::sine_integral(-r.x), -v);
  }
}

TEST(SineIntegral, ZeroInfinitiesAndNaN) {
  EXPECT_EQ(nli::sine_integral(0.0), 0.0);
  EXPECT_TRUE(std::signbit(nli::sine_integral(-0.0)));
  EXPECT_EQ(nli::sine_integral(kInf), 1.5707963267948966);
  EXPECT_EQ(nli::sine_integral(-kInf), -1.5707963267948966);
  EXPECT_TRUE(std::isnan(nli::sine_integral(kNaN)));
}

TEST(SineIntegralIntegral, MatchesHighPrecisionValuesAndIsOdd) {
  for (const Reference& r : kSineIntegralIntegral) {
    SCOPED_TRACE(r.x);
    const double v = nli::sine_integral_integral(r.x);
    EXPECT_NEAR(v, r.value, 1e-15 * std::fabs(r.value));
    EXPECT_EQ(nli::sine_integral_integral(-r.x), -v);
  }
}

TEST(SineIntegralIntegral, ZeroInfinitiesAndNaN) {
  EXPECT_EQ(nli::sine_integral_integral(0.0), 0.0);
  EXPECT_EQ(nli::sine_integral_integral(kInf), kInf);
  EXPECT_EQ(nli::sine_integral_integral(-kInf), -kInf);
  EXPECT_TRUE(std::isnan(nli::sine_integral_integral(kNaN)));
}

TEST(Hypergeometric2F3Half, MatchesHighPrecisionValues) {
  // mp.hyp2f3(0.5, 0.5, 1.5, 1.5, 1.5, z) at mp.dps = 40.
  const Reference table[] = {
      {-1e-10, 0.99999999999259259259},  {-0.25, 0.98181079939135808871},
      {-1.0, 0.93100860927932534218},    {-3.0, 0.81943736155706633671},
      {-1000.0, 0.11733204648804440851}, {-2500000000.0, 0.00018991149277230885903},  // x = 1e5
      {0.5, 1.0384033153090272615},      {20.0, 9.1002779020640224972},
  };
  for (const Reference& r : table) {
    SCOPED_TRACE(r.x);
    EXPECT_NEAR(nli::hypergeometric_2f3_half(r.x), r.value, 1e-15 * r.value);
  }
  EXPECT_EQ(nli::hypergeometric_2f3_half(0.0), 1.0);
  EXPECT_EQ(nli::hypergeometric_2f3_half(-kInf), 0.0);
  EXPECT_TRUE(std::isnan(nli::hypergeometric_2f3_half(kNaN)));
}

}  // namespace
