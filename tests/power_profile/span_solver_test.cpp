// The span solver against references of its own: hand-worked exponentials,
// a 40-digit mpmath solution of a small coupled span and the dense
// evaluation of the same method (tests/power_profile/reference_solver.h).
#include "power_profile/span_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <vector>

#include "physics/raman.h"
#include "power_profile/pump_ramp.h"
#include "tests/power_profile/reference_solver.h"

namespace {

using power_profile::pump_ramp;
using power_profile::SpanInputs;
using reference_solver::cumulative_trapezoid_weights;
using reference_solver::dense_profiles;
using reference_solver::solver_profiles;

// The solver's profiles in mW for raw arrays.
std::vector<double> solve_mW(std::size_t Ns, std::size_t N, const double* Cd, const double* h, const double* P0,
                             const double* A2, const double* z, std::size_t nz, const double* Dir,
                             std::size_t threads = 1) {
  return solver_profiles(SpanInputs{Ns, N, nz, Cd, h, P0, A2, z, Dir}, threads);
}

const double kInf = std::numeric_limits<double>::infinity();

TEST(CumulativeTrapezoidWeights, RowsFollowTheSteps) {
  const double h[] = {0.0, 1.0, 2.0, 3.0};
  std::vector<double> W(16, -1.0);
  cumulative_trapezoid_weights(4, h, W.data());
  // By hand: diagonal h_i/2, right of it (h_i + h_{i+1})/2, the last row's
  // "next" is itself.
  const double expected[4][4] = {
      {0.0, 0.5, 0.5, 0.5},
      {0.0, 0.5, 1.5, 1.5},
      {0.0, 0.0, 1.0, 2.5},
      {0.0, 0.0, 0.0, 1.5},
  };
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(W[i + 4 * j], expected[i][j]) << i << "," << j;

  const double h1[] = {3.0};
  cumulative_trapezoid_weights(1, h1, W.data());
  EXPECT_EQ(W[0], 1.5);
}

// The dense reference rests on these weights.
TEST(CumulativeTrapezoidWeights, GiveTheRunningIntegralOfALine) {
  // Trapezoids integrate p(z) = 2 + 3z exactly: 2z + 1.5z².
  const std::size_t n = 6;
  const double dz = 0.5;
  std::vector<double> h(n, dz), p(n), W(n * n);
  h[0] = 0.0;
  for (std::size_t j = 0; j < n; ++j) p[j] = 2 + 3 * (j * dz);
  cumulative_trapezoid_weights(n, h.data(), W.data());
  for (std::size_t j = 0; j < n; ++j) {
    double integral = 0.0;
    for (std::size_t i = 0; i < n; ++i) integral += p[i] * W[i + j * n];
    const double z = j * dz;
    EXPECT_NEAR(integral, 2 * z + 1.5 * z * z, 1e-14);
  }
}

double sum(const std::vector<double>& r) { return std::accumulate(r.begin(), r.end(), 0.0); }

TEST(PumpRamp, LengthAndShape) {
  const std::vector<double> flat = pump_ramp(1.0);
  EXPECT_EQ(flat, std::vector<double>(20, 0.0));

  // t = 10: lambda = 1, ceil(100) entries, r_0 = 0.2 dB, summing to 10 dB.
  const std::vector<double> ten = pump_ramp(10.0);
  ASSERT_EQ(ten.size(), 100u);
  EXPECT_NEAR(ten[0], 0.2, 1e-14);
  EXPECT_NEAR(ten[1], 0.2 * 98 / 99, 1e-14);
  EXPECT_EQ(ten.back(), 0.0);
  EXPECT_NEAR(sum(ten), 10.0, 1e-12);

  // 1 dB: ceil(10) < 20, raised to the minimum length.
  const std::vector<double> one_db = pump_ramp(std::pow(10.0, 0.1));
  ASSERT_EQ(one_db.size(), 20u);
  EXPECT_NEAR(sum(one_db), 1.0, 1e-14);
  EXPECT_NEAR(one_db[0], 1.0 / 10, 1e-14);  // linear fall from 2R/n to 0 over 20 entries

  // 30 dB: 300 entries.
  EXPECT_EQ(pump_ramp(1000.0).size(), 300u);
}

TEST(PumpRamp, InfiniteRatioIsNaNNotUndefined) {
  // ceil(inf) has no 32-bit value; the ramp takes the minimum length and is NaN.
  const std::vector<double> r = pump_ramp(kInf);
  ASSERT_EQ(r.size(), 20u);
  for (double v : r) EXPECT_TRUE(std::isnan(v));
  // Largest finite ratio stays within range: 10·log10(DBL_MAX) = 3082.5 dB.
  EXPECT_EQ(pump_ramp(std::numeric_limits<double>::max()).size(), 30826u);
}

// A realistic small span: 16 signals (191–194 THz), two counter-propagating
// pumps at 205 and 208 THz with 12.5 times the signal power, 50 km.
struct Span {
  std::size_t Ns = 16, N = 18, nz = 201;
  double dz = 250.0;
  std::vector<double> Cd, h, z, P0, A2, Dir;
};

Span realistic_span() {
  Span s;
  std::vector<double> f;
  for (std::size_t i = 0; i < s.Ns; ++i) f.push_back(191e12 + 200e9 * i);
  f.push_back(205e12);
  f.push_back(208e12);
  const double xs[] = {0.0, 13.2e12, 15e12, 20e12};
  const double ys[] = {0.0, 4e-4, 1.5e-4, 0.0};
  const std::vector<double> C0 =
      physics::raman_coupling_matrix(s.N, f.data(), 299792458.0, physics::Fibre{4.1e-6, 0.12}, 206e12, {xs, ys, 4});
  // 0.2 dB/km (signals) and 0.25 dB/km (pumps) as power coefficients 2·alpha in 1/m.
  const double per_db_km = std::log(10.0) / 10 / 1000;
  for (std::size_t i = 0; i < s.N; ++i) {
    const bool pump = i >= s.Ns;
    s.P0.push_back(pump ? 0.1 : 1e-3);
    s.A2.push_back((pump ? 0.25 : 0.2) * per_db_km);
    s.Dir.push_back(pump ? -1.0 : 1.0);
  }
  s.Cd.resize(s.N * s.N);
  for (std::size_t i = 0; i < s.N; ++i)
    for (std::size_t k = 0; k < s.N; ++k) s.Cd[k + i * s.N] = s.Dir[k] * C0[k + i * s.N];
  for (std::size_t j = 0; j < s.nz; ++j) {
    s.h.push_back(j == 0 ? 0.0 : s.dz);
    s.z.push_back(j * s.dz);
  }
  return s;
}

SpanInputs inputs(const Span& s) {
  return SpanInputs{s.Ns, s.N, s.nz, s.Cd.data(), s.h.data(), s.P0.data(), s.A2.data(), s.z.data(), s.Dir.data()};
}

TEST(SpanSolver, AgreesWithTheDenseReferenceOnARealisticSpan) {
  const Span s = realistic_span();
  const std::vector<double> a = solver_profiles(inputs(s));
  const std::vector<double> b = dense_profiles(inputs(s));
  ASSERT_EQ(a.size(), s.nz * s.N);
  double worst = 0.0;
  for (std::size_t e = 0; e < a.size(); ++e) {
    ASSERT_TRUE(std::isfinite(a[e]));
    worst = std::max(worst, std::abs(a[e] - b[e]) / std::abs(b[e]));
  }
  EXPECT_LT(worst, 1e-12);

  // Launch and pinning: signals at z_0 exactly, pumps at the far end.
  for (std::size_t i = 0; i < s.Ns; ++i) EXPECT_EQ(a[0 + i * s.nz], s.P0[i] * 1000);
  for (std::size_t i = s.Ns; i < s.N; ++i)
    EXPECT_NEAR(a[(s.nz - 1) + i * s.nz], s.P0[i] * 1000, 1e-12 * s.P0[i] * 1000);

  // The pumps do amplify: every signal ends above its passive 10 dB loss.
  for (std::size_t i = 0; i < s.Ns; ++i) EXPECT_GT(a[(s.nz - 1) + i * s.nz], 1e-3 * 1000 * 0.1);
}

TEST(SpanSolver, WithoutCouplingProfilesAreExponentials) {
  // Cd = 0: signals decay from z_0; pumps pinned at z = L = 10 km decay
  // towards z_0 (Dir = -1) or grow towards it (Dir = +1 is pinned there too).
  const std::size_t Ns = 1, N = 3, nz = 11;
  const std::vector<double> Cd(N * N, 0.0);
  const double P0[] = {1e-3, 0.5, 0.25};
  const double A2[] = {1e-4, 2e-4, 5e-5};
  const double Dir[] = {1.0, -1.0, 1.0};
  std::vector<double> h(nz, 1000.0), z(nz);
  h[0] = 0.0;
  for (std::size_t j = 0; j < nz; ++j) z[j] = j * 1000.0;
  for (std::size_t threads : {1, 2}) {
    const std::vector<double> R = solve_mW(Ns, N, Cd.data(), h.data(), P0, A2, z.data(), nz, Dir, threads);
    // Signal 1 mW·e^(-A2·z); pumps P0·e^(∓A2·(L - z)) so that z = L holds P0.
    // References (mpmath, 30 digits): e^-1, e^-0.5, 500·e^-2, 250·e^0.5 (mW).
    EXPECT_NEAR(R[10], 0.36787944117144232159552377, 1e-15);
    EXPECT_NEAR(R[5], 0.60653065971263342360379953, 1e-15);
    EXPECT_NEAR(R[0 + 1 * nz], 67.667641618306345946999747, 1e-12);
    EXPECT_NEAR(R[0 + 2 * nz], 412.180317675032036712162697, 1e-12);
    EXPECT_NEAR(R[10 + 1 * nz], 500.0, 1e-12);
    EXPECT_NEAR(R[10 + 2 * nz], 250.0, 1e-12);
  }
}

TEST(SpanSolver, MatchesHighPrecisionSolutionOfACoupledSpan) {
  // Two signals and one counter-propagating pump with two-way coupling,
  // 20 km on a 5 km grid, t = 100 (200 ramp entries). Reference: the same
  // ramp, start, sweeps and pinning evaluated in mpmath at 40 digits.
  const std::size_t Ns = 2, N = 3, nz = 5;
  const double C0[3][3] = {{0.0, 2e-5, 3e-4}, {-2.1e-5, 0.0, 2.5e-4}, {-3.2e-4, -2.6e-4, 0.0}};
  const double Dir[] = {1.0, 1.0, -1.0};
  const double P0[] = {1e-3, 2e-3, 0.3};
  const double A2[] = {4.6e-5, 4.6e-5, 5.8e-5};
  std::vector<double> Cd(N * N), h(nz, 5000.0), z(nz);
  for (std::size_t k = 0; k < N; ++k)
    for (std::size_t i = 0; i < N; ++i) Cd[k + i * N] = Dir[k] * C0[k][i];
  h[0] = 0.0;
  for (std::size_t j = 0; j < nz; ++j) z[j] = j * 5000.0;
  const double expected[3][5] = {
      {1.0, 0.934965673091017086, 0.92407192042770293873, 0.98392593933559852085, 1.157841809808126361},
      {2.0, 1.8194154009048447739, 1.7335471814856966304, 1.7574983351579892321, 1.9365869948751569251},
      {92.577669309144182022, 124.22301075773092559, 166.64647607424789446, 223.55766912588671994, 300.0},
  };
  const std::vector<double> R = solve_mW(Ns, N, Cd.data(), h.data(), P0, A2, z.data(), nz, Dir);
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = 0; j < nz; ++j)
      EXPECT_NEAR(R[j + i * nz], expected[i][j], 1e-12 * expected[i][j]) << i << "," << j;
}

TEST(SpanSolver, DegenerateSizes) {
  const double P0[] = {2e-3, 3e-3, 0.05};
  const double A2[] = {1e-4, 1e-4, 1e-4};
  const double Dir[] = {1.0, 1.0, -1.0};
  const double Cd[] = {0.0, 1e-4, -1e-4, -1e-4, 0.0, -1e-4, 2e-4, 2e-4, 0.0};
  const double h0[] = {0.0};
  const double z0[] = {0.0};

  // One sample: W is the 1×1 zero, rows keep their start (pumps after pinning).
  const std::vector<double> one = solve_mW(2, 3, Cd, h0, P0, A2, z0, 1, Dir);
  ASSERT_EQ(one.size(), 3u);
  EXPECT_EQ(one[0], P0[0] * 1000);
  EXPECT_EQ(one[1], P0[1] * 1000);
  EXPECT_NEAR(one[2], 50.0, 1e-12);

  // No pumps (N = Ns): t = 1 and signals only; Cd·S still couples them.
  const double h[] = {0.0, 1000.0, 1000.0};
  const double z[] = {0.0, 1000.0, 2000.0};
  const std::vector<double> signals = solve_mW(2, 2, Cd, h, P0, A2, z, 3, Dir);
  ASSERT_EQ(signals.size(), 6u);
  for (double v : signals) EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(signals[0], P0[0] * 1000);
  EXPECT_EQ(signals[3], P0[1] * 1000);

  EXPECT_TRUE(solve_mW(0, 0, Cd, h, P0, A2, z, 3, Dir).empty());
  EXPECT_TRUE(solve_mW(2, 3, Cd, h, P0, A2, z, 0, Dir).empty());
}

TEST(SpanSolver, UnpinnablePumpsGiveNaN) {
  const std::size_t nz = 5;
  std::vector<double> h(nz, 500.0), z(nz);
  h[0] = 0.0;
  for (std::size_t j = 0; j < nz; ++j) z[j] = j * 500.0;
  const double A2[] = {1e-4, 1e-4, 1e-4};
  const double Dir[] = {1.0, -1.0, -1.0};
  const double Cd[] = {0.0, 1e-4, 1e-4, -1e-4, 0.0, 0.0, -1e-4, 0.0, 0.0};
  struct Case {
    const char* what;
    std::size_t Ns;
    std::vector<double> P0;
  };
  const Case cases[] = {
      {"pump launched with 0 W", 1, {1e-3, 0.0, 0.1}},
      {"zero signal total (t infinite)", 1, {0.0, 0.1, 0.1}},
      {"pumps only (t infinite)", 0, {0.1, 0.1, 0.1}},
  };
  for (const Case& k : cases) {
    const std::vector<double> R = solve_mW(k.Ns, 3, Cd, h.data(), k.P0.data(), A2, z.data(), nz, Dir);
    EXPECT_TRUE(std::any_of(R.begin(), R.end(), [](double v) { return std::isnan(v); })) << k.what;
  }
}

}  // namespace

namespace {

TEST(SpanSolver, EverySplitOfTheSweepsGivesTheSameBits) {
  // 801 samples: 1, 2, 3, 7 and 12 threads cut the sweeps into as many runs
  // (the last two wider than this machine), each handing its running
  // integrals to the next. 18 channels: the last block of 8 is partly padding.
  Span s = realistic_span();
  s.nz = 801;
  s.dz = 62.5;
  s.h.clear();
  s.z.clear();
  for (std::size_t j = 0; j < s.nz; ++j) {
    s.h.push_back(j == 0 ? 0.0 : s.dz);
    s.z.push_back(j * s.dz);
  }
  const std::vector<double> one = solver_profiles(inputs(s), 1);
  for (double v : one) ASSERT_TRUE(std::isfinite(v));
  for (std::size_t threads : {2, 3, 7, 12}) {
    const std::vector<double> many = solver_profiles(inputs(s), threads);
    EXPECT_EQ(std::memcmp(one.data(), many.data(), one.size() * sizeof(double)), 0) << threads << " threads";
  }
}

}  // namespace
