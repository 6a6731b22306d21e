#include "physics/raman.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "parallel/thread_pool.h"

namespace {

using physics::effective_area;
using physics::gain_curve_lookup;
using physics::raman_coupling_matrix;
using physics::raman_gain_matrix;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kC = 299792458.0;

// Standard single-mode fibre used by several cases.
const double kCore = 4.1e-6;
const double kNA = 0.12;

TEST(EffectiveArea, MatchesMarcuseFormula) {
  struct Case {
    double f, c, NA, a, expected;
  };
  // References: mpmath at 40 digits, Aeff = pi·(a·W)², W = 2.879 g^6 + 0.65 + 1.619 g^1.5,
  // g = c/(2 pi a NA f). The first two pick c so that g = 1 and g = 2 exactly
  // (g = 1 by hand: W = 5.148, Aeff = 26.501904·pi).
  const Case cases[] = {
      {1.0, 6.283185307179586, 1.0, 1.0, 83.25818691254195578558608},
      {1.0, 2 * 6.283185307179586, 1.0, 1.0, 112797.7844514220222946382},
      {193.4e12, kC, kNA, kCore, 8.526414527469068383007607e-11},
  };
  for (const Case& k : cases) {
    EXPECT_NEAR(effective_area(k.f, k.c, physics::Fibre{k.a, k.NA}), k.expected, 1e-14 * k.expected);
  }
  EXPECT_FALSE(std::isfinite(effective_area(193.4e12, kC, physics::Fibre{0.0, kNA})));
}

TEST(GainCurveLookup, InterpolatesAndClamps) {
  const double xs[] = {0.0, 10.0, 20.0};
  const double ys[] = {0.0, 1.0, 4.0};
  struct Case {
    double x, expected;
  };
  const Case cases[] = {
      {15.0, 2.5}, {10.0, 1.0}, {5.0, 0.5}, {-5.0, 0.0}, {20.0, 4.0}, {25.0, 4.0}, {kNaN, 4.0},
  };
  for (const Case& k : cases) {
    EXPECT_NEAR(gain_curve_lookup({xs, ys, 3}, k.x), k.expected, 1e-15) << "x = " << k.x;
  }
}

TEST(GainCurveLookup, DegenerateCurves) {
  const double xs[] = {7.0};
  const double ys[] = {3.0};
  for (double x : {-1e9, 7.0, 8.0, kNaN}) EXPECT_EQ(gain_curve_lookup({xs, ys, 1}, x), 3.0);
  EXPECT_EQ(gain_curve_lookup({nullptr, nullptr, 0}, 1.0), 0.0);

  // A repeated breakpoint is a step, never a zero divisor.
  const double sx[] = {0.0, 1.0, 1.0, 2.0};
  const double sy[] = {0.0, 1.0, 5.0, 5.0};
  EXPECT_EQ(gain_curve_lookup({sx, sy, 4}, 1.0), 5.0);
  EXPECT_NEAR(gain_curve_lookup({sx, sy, 4}, 0.5), 0.5, 1e-15);
}

// Gain curve of the matrix tests: triangle peaking at 13.2 THz.
const double kXs[] = {0.0, 13.2e12, 20e12};
const double kYs[] = {0.0, 4e-4, 0.0};
const double kFR = 206e12;
const physics::Fibre kFibre{kCore, kNA};
const physics::GainCurve kCurve{kXs, kYs, 3};

// One pair (N = 1): shift dF with pump frequency Fp.
double gain_element(double dF, double Fp, const double* ys = kYs, double a = kCore) {
  return raman_gain_matrix(1, kC, physics::Fibre{a, kNA}, &dF, &Fp, kFR, physics::GainCurve{kXs, ys, 3})[0];
}

TEST(RamanGainMatrix, RescalesCurveToThePair) {
  // Pump 205 THz, signal 193 THz. Reference: mpmath at 40 digits of
  // r·(S/d)·(Aref(d) + Aref(fR))/(A(P) + A(S)) with r = 4e-4·12/13.2, d = 194 THz.
  EXPECT_NEAR(gain_element(12e12, 205e12), 3.586644527737068734170692e-4, 1e-16);
  // Pumped at the reference frequency, every scaling is 1: the curve itself.
  EXPECT_NEAR(gain_element(6.6e12, kFR), 2e-4, 1e-18);
}

TEST(RamanGainMatrix, NonFiniteAndDegenerateElementsAreZero) {
  // Shift equal to fR: the pair has no reference signal frequency.
  const double flat[] = {1e-3, 1e-3, 1e-3};
  const double xs_wide[] = {0.0, 1e12, 1e15};
  double dF = kFR, Fp = 300e12;
  EXPECT_EQ(raman_gain_matrix(1, kC, kFibre, &dF, &Fp, kFR, physics::GainCurve{xs_wide, flat, 3})[0], 0.0);

  EXPECT_EQ(gain_element(12e12, 12e12, flat), 0.0);  // signal frequency 0
  EXPECT_EQ(gain_element(12e12, 10e12, flat), 0.0);  // negative signal frequency: NaN area
  const double big = std::numeric_limits<double>::max();
  const double huge[] = {big, big, big};  // scaled by ~1.05: overflows to inf
  EXPECT_EQ(gain_element(10e12, 210e12, huge), 0.0);
  const double nan_curve[] = {kNaN, kNaN, kNaN};
  EXPECT_EQ(gain_element(10e12, 210e12, nan_curve), 0.0);
  EXPECT_EQ(gain_element(10e12, 210e12, flat, 0.0), 0.0);  // zero core: infinite areas
  EXPECT_GT(gain_element(10e12, 210e12, flat), 0.0);       // the same pair is otherwise finite
}

// Channel frequencies: two signals, an equal pair, and two pumps.
const std::vector<double> kF = {191e12, 193e12, 193e12, 205e12, 208e12};

TEST(RamanGainMatrix, TransposedInputsGiveBitwiseTransposedResult) {
  const std::size_t N = kF.size();
  const physics::FrequencyMatrices fm = physics::frequency_matrices(N, kF.data());
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t k = 0; k < N; ++k) {
      ASSERT_EQ(fm.Fk[i + k * N], kF[k]);
      ASSERT_EQ(fm.Fi[i + k * N], kF[i]);
    }
  }
  const auto G1 = raman_gain_matrix(N, kC, kFibre, fm.dF1.data(), fm.Fk.data(), kFR, kCurve);
  const auto G2 = raman_gain_matrix(N, kC, kFibre, fm.dF2.data(), fm.Fi.data(), kFR, kCurve);
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t k = 0; k < N; ++k) {
      const double a = G1[i + k * N], b = G2[k + i * N];
      EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i << "," << k;
    }
  }
}

TEST(RamanCouplingMatrix, GainUpwardsDepletionDownwards) {
  const std::size_t N = kF.size();
  const auto C = raman_coupling_matrix(N, kF.data(), kC, kFibre, kFR, kCurve);
  const physics::FrequencyMatrices fm = physics::frequency_matrices(N, kF.data());
  const auto G1 = raman_gain_matrix(N, kC, kFibre, fm.dF1.data(), fm.Fk.data(), kFR, kCurve);
  for (std::size_t k = 0; k < N; ++k) {
    for (std::size_t i = 0; i < N; ++i) {
      const double cki = C[k + i * N];
      if (kF[i] >= kF[k]) {
        EXPECT_EQ(cki, G1[k + i * N]);
        EXPECT_GE(cki, 0.0);
      } else {
        // Loss towards a lower channel = photon-energy ratio times its gain from k.
        EXPECT_EQ(cki, -(kF[k] / kF[i]) * C[i + k * N]);
        EXPECT_LE(cki, 0.0);
      }
    }
  }
  // A pump 12 THz above signal 1 really couples to it, both ways.
  EXPECT_NEAR(C[1 + 3 * N], 3.586644527737068734170692e-4, 1e-16);  // as in RescalesCurveToThePair
  EXPECT_LT(C[3 + 1 * N], 0.0);
  // Equal frequencies take the gain branch both ways: the curve at shift 0,
  // which the interpolation gives as 0 up to rounding.
  EXPECT_EQ(C[1 + 2 * N], C[2 + 1 * N]);
  EXPECT_NEAR(C[1 + 2 * N], 0.0, 1e-18);

  const auto C2 = raman_coupling_matrix(N, kF.data(), fm, kC, kFibre, kFR, kCurve);
  EXPECT_EQ(C, C2);
}

// A link-sized channel set (two bands of unevenly spaced signals and four
// pumps: hundreds of distinct shifts and frequencies, far more than a
// small link's) formed as a whole matrix, with one and two threads, against
// each element formed on its own from its definition: C(k,i) = g(f_i - f_k,
// f_i) for f_i >= f_k, else -(f_k/f_i)·g(f_k - f_i, f_k), g a single gain
// element.
TEST(RamanCouplingMatrix, WholeMatrixEqualsElementsFormedAlone) {
  std::vector<double> f;
  for (int k = 0; k < 40; ++k) f.push_back(186.0e12 + 100e9 * k + 1e9 * (k % 3));
  for (int k = 0; k < 40; ++k) f.push_back(191.2e12 + 75e9 * k);
  for (double pump : {210.4e12, 207.5e12, 204.6e12, 200.6e12}) f.push_back(pump);
  const std::size_t N = f.size();
  const auto alone = [](double delta, double p) {
    return raman_gain_matrix(1, kC, kFibre, &delta, &p, kFR, kCurve)[0];
  };
  const physics::FrequencyMatrices fm = physics::frequency_matrices(N, f.data());
  const auto C1 = raman_coupling_matrix(N, f.data(), fm, kC, kFibre, kFR, kCurve);
  parallel::ThreadPool pool(2);
  const auto C2 = raman_coupling_matrix(N, f.data(), fm, kC, kFibre, kFR, kCurve, pool);
  for (std::size_t k = 0; k < N; ++k) {
    for (std::size_t i = 0; i < N; ++i) {
      const double expected =
          f[i] >= f[k] ? alone(f[i] - f[k], f[i]) : -(f[k] / f[i]) * alone(f[k] - f[i], f[k]);
      ASSERT_EQ(C1[k + i * N], expected) << k << "," << i;
    }
  }
  EXPECT_EQ(std::memcmp(C1.data(), C2.data(), N * N * sizeof(double)), 0);
}

}  // namespace
