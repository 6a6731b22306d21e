#include "power_profile/exact_exp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using power_profile::exp_lanes;
using power_profile::kLanes;
using power_profile::Lanes;
using power_profile::load_lanes;

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// exp_lanes of the values, eight at a time; the count of lanes that differ
// from std::exp in any bit.
std::size_t differences(const std::vector<double>& x) {
  std::size_t bad = 0;
  for (std::size_t i = 0; i + kLanes <= x.size(); i += kLanes) {
    const Lanes y = exp_lanes(load_lanes(x.data() + i));
    for (std::size_t k = 0; k < kLanes; ++k)
      if (!same_bits(y[k], std::exp(x[i + k]))) {
        if (bad < 5)
          ADD_FAILURE() << "x = " << std::hexfloat << x[i + k] << ": " << y[k] << " vs " << std::exp(x[i + k]);
        ++bad;
      }
  }
  return bad;
}

TEST(ExactExp, EqualsStdExpBitForBit) {
  // The solver's arguments lie within a few tens; the wider ranges reach the
  // flagged |x| > 512 and the under- and overflowing ends.
  std::mt19937_64 random(2024);
  for (double range : {1e-300, 1e-17, 1e-3, 1.0, 40.0, 512.0, 760.0}) {
    std::uniform_real_distribution<double> draw(-range, range);
    std::vector<double> x(1 << 20);
    for (double& v : x) v = draw(random);
    EXPECT_EQ(differences(x), 0u) << "|x| <= " << range;
  }
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> special = {
      0.0,     -0.0,     inf,     -inf,          std::nan(""),   512.0,   -512.0,   512.001,   -512.001, 708.0,
      709.78,  709.79,   -708.39, -745.13,       -745.14,        -1000.0, 4.9e-324, -4.9e-324, 1e-16,    -1e-16,
      0x1p-53, -0x1p-54, 0x1p-52, std::log(2.0), -std::log(2.0), 1.0,     -1.0,     0.5};
  std::vector<double> padded = special;
  while (padded.size() % kLanes != 0) padded.push_back(1.0);
  EXPECT_EQ(differences(padded), 0u);
}

// Each compiled form a portable build may pick (AVX2 and AVX-512 on a
// processor that has them), whichever this build inlines, gives std::exp's
// bits once its flagged lanes are finished.
TEST(ExactExp, EveryCompiledFormEqualsStdExp) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> draw(-40.0, 40.0);
  std::vector<double> x(1 << 18);
  for (double& v : x) v = draw(random);
  x[0] = 600.0;  // flagged: past 512
  x[1] = std::nan("");
  for (power_profile::ExpBlock block : power_profile::exp_blocks_this_processor_runs()) {
    std::size_t bad = 0;
    // In runs of 5 blocks, as a column of the solver.
    constexpr std::size_t kRun = 5;
    const std::vector<double> scale(kRun * kLanes, 1.0);
    for (std::size_t i = 0; i + kRun * kLanes <= x.size(); i += kRun * kLanes) {
      double y[kRun * kLanes];
      std::uint32_t flagged[kRun];
      block(x.data() + i, scale.data(), y, kRun, flagged);
      for (std::size_t b = 0; b < kRun; ++b) {
        power_profile::finish_flagged(y + b * kLanes, flagged[b], load_lanes(scale.data()));
        for (std::size_t k = 0; k < kLanes; ++k) bad += !same_bits(y[b * kLanes + k], std::exp(x[i + b * kLanes + k]));
      }
    }
    EXPECT_EQ(bad, 0u);
  }
}

TEST(ExactExp, FlagsFewLanesInTheSolversRange) {
  // About 2·(1/80) of the lanes lie close enough to a rounding midpoint to be
  // left to std::exp; more would cost the sweeps their speed.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> draw(-40.0, 40.0);
  const power_profile::VectorExp e;
  std::size_t flagged_lanes = 0, lanes = 0;
  for (int n = 0; n < 1 << 16; ++n) {
    Lanes x;
    for (std::size_t k = 0; k < kLanes; ++k) x[k] = draw(random);
    unsigned flagged = 0;
    e(x, flagged);
    flagged_lanes += static_cast<std::size_t>(__builtin_popcount(flagged));
    lanes += kLanes;
  }
  if (power_profile::VectorExp::vectorised())
    EXPECT_LT(static_cast<double>(flagged_lanes) / static_cast<double>(lanes), 0.03);
  else
    EXPECT_EQ(flagged_lanes, lanes);  // no vector exponential: every lane takes std::exp
}

}  // namespace
