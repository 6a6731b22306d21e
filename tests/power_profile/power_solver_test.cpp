#include "power_profile/power_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "physics/raman.h"

namespace {

using power_profile::coupled_trapezoid_product;
using power_profile::cumulative_trapezoid_weights;
using power_profile::pump_ramp;
using power_profile::solve_power_profiles;
using power_profile::WeightProduct;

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

// Both evaluations of X = (Cd·S)·W on the same inputs.
struct Products {
  std::vector<double> structured, dense;
};
Products both_products(std::size_t N, std::size_t nz, const std::vector<double>& Cd, const std::vector<double>& S,
                       const std::vector<double>& h) {
  std::vector<double> W(nz * nz), Y(N * nz);
  cumulative_trapezoid_weights(nz, h.data(), W.data());
  Products p{std::vector<double>(N * nz), std::vector<double>(N * nz)};
  coupled_trapezoid_product(N, nz, Cd.data(), S.data(), h.data(), nullptr, WeightProduct::structured, Y.data(),
                            p.structured.data());
  coupled_trapezoid_product(N, nz, Cd.data(), S.data(), nullptr, W.data(), WeightProduct::dense, Y.data(),
                            p.dense.data());
  return p;
}

TEST(CoupledTrapezoidProduct, StructuredMatchesDenseForAnySteps) {
  // Uneven steps, a non-zero first step and mixed signs.
  const std::size_t N = 3, nz = 37;
  std::vector<double> Cd = {1.0, -0.5, 0.25, 2.0, 0.0, -1.0, 0.3, 0.7, -2.0};
  std::vector<double> S(N * nz), h(nz);
  for (std::size_t j = 0; j < nz; ++j) {
    h[j] = 0.1 + 0.05 * std::sin(1.7 * j);
    for (std::size_t i = 0; i < N; ++i) S[i + j * N] = std::cos(0.3 * j + i) + 0.2 * i;
  }
  const Products p = both_products(N, nz, Cd, S, h);
  for (std::size_t e = 0; e < N * nz; ++e) EXPECT_NEAR(p.structured[e], p.dense[e], 1e-13 * (1 + std::abs(p.dense[e])));

  // X may overwrite S.
  std::vector<double> Y(N * nz), inplace = S;
  coupled_trapezoid_product(N, nz, Cd.data(), inplace.data(), h.data(), nullptr, WeightProduct::structured, Y.data(),
                            inplace.data());
  EXPECT_EQ(inplace, p.structured);
}

TEST(CoupledTrapezoidProduct, NonFiniteEntriesPoisonLikeTheDenseProduct) {
  const std::size_t nz = 6;
  std::vector<double> h(nz, 1.0);
  h[0] = 0.0;
  struct Case {
    std::size_t N;
    std::vector<double> Cd;
    std::size_t row, col;
    double bad;
  };
  const Case cases[] = {
      {1, {1.0}, 0, 3, kInf},                 // inf: NaN before it, inf from it on
      {1, {-1.0}, 0, 0, kInf},                // at column 0
      {1, {1.0}, 0, 5, std::nan("")},         // at the last column
      {2, {1.0, 0.0, 0.0, 1.0}, 1, 2, kInf},  // identity: 0·inf spreads NaN to row 0
  };
  for (const Case& k : cases) {
    std::vector<double> S(k.N * nz, 1.0);
    S[k.row + k.col * k.N] = k.bad;
    const Products p = both_products(k.N, nz, k.Cd, S, h);
    for (std::size_t e = 0; e < k.N * nz; ++e) {
      const double s = p.structured[e], d = p.dense[e];
      if (std::isnan(d)) {
        EXPECT_TRUE(std::isnan(s)) << "N=" << k.N << " col=" << k.col << " e=" << e;
      } else {
        EXPECT_EQ(s, d) << "N=" << k.N << " col=" << k.col << " e=" << e;
      }
    }
  }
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

std::vector<double> solve(const Span& s, WeightProduct product) {
  return solve_power_profiles(s.Ns, s.N, s.Cd.data(), s.h.data(), s.P0.data(), s.A2.data(), s.z.data(), s.nz,
                              s.Dir.data(), product);
}

TEST(SolvePowerProfiles, StructuredAgreesWithDenseOnARealisticSpan) {
  const Span s = realistic_span();
  const std::vector<double> a = solve(s, WeightProduct::structured);
  const std::vector<double> b = solve(s, WeightProduct::dense);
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

TEST(SolvePowerProfiles, WithoutCouplingProfilesAreExponentials) {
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
  for (WeightProduct product : {WeightProduct::structured, WeightProduct::dense}) {
    const std::vector<double> R = solve_power_profiles(Ns, N, Cd.data(), h.data(), P0, A2, z.data(), nz, Dir, product);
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

TEST(SolvePowerProfiles, MatchesHighPrecisionSolutionOfACoupledSpan) {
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
  const std::vector<double> R = solve_power_profiles(Ns, N, Cd.data(), h.data(), P0, A2, z.data(), nz, Dir);
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = 0; j < nz; ++j)
      EXPECT_NEAR(R[j + i * nz], expected[i][j], 1e-12 * expected[i][j]) << i << "," << j;
}

TEST(SolvePowerProfiles, DegenerateSizes) {
  const double P0[] = {2e-3, 3e-3, 0.05};
  const double A2[] = {1e-4, 1e-4, 1e-4};
  const double Dir[] = {1.0, 1.0, -1.0};
  const double Cd[] = {0.0, 1e-4, -1e-4, -1e-4, 0.0, -1e-4, 2e-4, 2e-4, 0.0};
  const double h0[] = {0.0};
  const double z0[] = {0.0};

  // One sample: W is the 1×1 zero, rows keep their start (pumps after pinning).
  const std::vector<double> one = solve_power_profiles(2, 3, Cd, h0, P0, A2, z0, 1, Dir);
  ASSERT_EQ(one.size(), 3u);
  EXPECT_EQ(one[0], P0[0] * 1000);
  EXPECT_EQ(one[1], P0[1] * 1000);
  EXPECT_NEAR(one[2], 50.0, 1e-12);

  // No pumps (N = Ns): t = 1 and signals only; Cd·S still couples them.
  const double h[] = {0.0, 1000.0, 1000.0};
  const double z[] = {0.0, 1000.0, 2000.0};
  const std::vector<double> signals = solve_power_profiles(2, 2, Cd, h, P0, A2, z, 3, Dir);
  ASSERT_EQ(signals.size(), 6u);
  for (double v : signals) EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(signals[0], P0[0] * 1000);
  EXPECT_EQ(signals[3], P0[1] * 1000);

  EXPECT_TRUE(solve_power_profiles(0, 0, Cd, h, P0, A2, z, 3, Dir).empty());
  EXPECT_TRUE(solve_power_profiles(2, 3, Cd, h, P0, A2, z, 0, Dir).empty());
}

TEST(SolvePowerProfiles, UnpinnablePumpsGiveNaN) {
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
    for (WeightProduct product : {WeightProduct::structured, WeightProduct::dense}) {
      const std::vector<double> R =
          solve_power_profiles(k.Ns, 3, Cd, h.data(), k.P0.data(), A2, z.data(), nz, Dir, product);
      EXPECT_TRUE(std::any_of(R.begin(), R.end(), [](double v) { return std::isnan(v); })) << k.what;
    }
  }
}

}  // namespace
