#include "ase/ase_propagation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "physics/raman.h"
#include "tests/support/synthetic_link.h"

namespace {

using ase::Evaluation;
using ase::SpanData;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kPlanck = 6.62607015e-34;
const double kBoltz = 1.380649e-23;

TEST(ThermalOccupancy, SignsFollowTheFrequencyOrderAndNaNBecomesZero) {
  // n for a 7 THz spacing at 298 K, mpmath (40 digits): 1/(exp(h*7e12/(kB*298)) - 1).
  const double n = 0.4790580177048686449538608258015620319474;
  const double f[] = {193e12, 200e12, 193e12, kNaN};
  const std::vector<double> th = ase::thermal_occupancy_matrix(4, f, kPlanck, kBoltz, 298.0);
  auto at = [&](int i, int k) { return th[i + 4 * k]; };
  EXPECT_NEAR(at(0, 1), n + 1.0, 1e-14);  // channel 1 lies above channel 0
  EXPECT_NEAR(at(2, 1), n + 1.0, 1e-14);
  EXPECT_NEAR(at(1, 0), -n, 1e-14);  // and below it the other way round
  EXPECT_NEAR(at(1, 2), -n, 1e-14);
  EXPECT_EQ(at(0, 2), 0.0);  // equal frequencies
  EXPECT_EQ(at(2, 0), 0.0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(at(i, i), 0.0);
    EXPECT_EQ(at(i, 3), 0.0) << i;  // the NaN channel's row and column
    EXPECT_EQ(at(3, i), 0.0) << i;
  }
}

TEST(ProfileRow, TruncatesAndClampsToTheProfile) {
  struct Case {
    double z, dz;
    std::size_t R, expected;
  };
  const Case cases[] = {
      {0.0, 10.0, 5, 0},
      {9.999, 10.0, 5, 0},
      {10.0, 10.0, 5, 1},
      {25.0, 10.0, 5, 2},
      {40.0, 10.0, 5, 4},
      {50.0, 10.0, 5, 4},
      {1e300, 10.0, 5, 4},
      {kInf, 10.0, 5, 4},
      {-5.0, 10.0, 5, 0},
      {-25.0, 10.0, 5, 0},
      {-kInf, 10.0, 5, 0},
      {kNaN, 10.0, 5, 0},
      {3.0, 0.0, 5, 4},
      {0.0, 0.0, 5, 0},
      {7.0, 10.0, 1, 0},
      // Last point of the 1001st step on a 1001-row grid: it rounds up to 1001*dz.
      {149211.26267999873, 149.06220047951922, 1001, 1000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ase::profile_row(c.z, c.dz, c.R), c.expected) << "z = " << c.z << ", dz = " << c.dz;
}

// Two channels and two profile rows with hand-picked values.
struct TwoChannels {
  std::vector<double> P{1, 3, 2, 4};            // rows (1, 2) and (3, 4)
  std::vector<double> K{1, 3, 2, 4};            // K(0,1) = 2, K(1,0) = 3
  std::vector<double> Theta{0, -0.25, 0.5, 0};  // Theta(0,1) = 0.5, Theta(1,0) = -0.25
  std::vector<double> alpha{0.1, 0.2}, nu{1, 2}, B{3, 0};
  SpanData span() const {
    SpanData s;
    s.N = 2;
    s.R = 2;
    s.Pprof = P.data();
    s.K = K.data();
    s.Theta = Theta.data();
    s.alpha = alpha.data();
    s.h = 0.5;
    s.nu = nu.data();
    s.B = B.data();
    s.dz = 10.0;
    return s;
  }
};

TEST(AseDerivative, ReadsTheRowOfZAndClampsOutsideTheProfile) {
  const TwoChannels t;
  const double A[] = {10, 20};
  // By hand: dA0 = S2*(nu*2h*B) + (A*S1 - alpha*A), S1 = sum K*p, S2 = sum K*Theta*p.
  struct Case {
    double z, dA0, dA1;
  };
  const Case cases[] = {
      {5.0, 2 * 3 + (10 * 5 - 1), 20 * 11 - 4},    // row 0: S1 = (5, 11), S2 = (2, -0.75)
      {15.0, 4 * 3 + (10 * 11 - 1), 20 * 25 - 4},  // row 1: S1 = (11, 25), S2 = (4, -2.25)
      {1e9, 4 * 3 + (10 * 11 - 1), 20 * 25 - 4},   // past the last row: the last row
      {-15.0, 2 * 3 + (10 * 5 - 1), 20 * 11 - 4},  // before the first: the first
  };
  for (const Case& c : cases) {
    double dA[2];
    ase::ase_derivative(c.z, A, t.span(), dA);
    EXPECT_DOUBLE_EQ(dA[0], c.dA0) << c.z;
    EXPECT_DOUBLE_EQ(dA[1], c.dA1) << c.z;
  }
}

// A signal fed by one higher-frequency pump over a profile that is the same
// in every row, laid out like a span's SPPs_z cell (powers, then z), so the
// signal's ASE obeys dA/dz = a*A + c with
//   a = K(0,1)*p1 - alpha0,   c = (nu0*2h*B0) * K(0,1)*Theta(0,1)*p1.
struct ConstantSpan {
  std::size_t R;
  std::vector<double> cell, K{0, 0, 0, 0}, Theta{0, 0, 0, 0}, alpha{0, 0}, nu{1, 1}, B{0, 0};
  double dz;
  ConstantSpan(std::size_t rows, double spacing, double gain, double theta, double loss, double pump, double bw)
      : R(rows), cell(3 * rows, 0.0), dz(spacing) {
    K[2] = gain;
    Theta[2] = theta;
    alpha[0] = loss;
    B[0] = bw;
    for (std::size_t j = 0; j < R; ++j) {
      cell[j] = 1e-3;
      cell[j + R] = pump;
      cell[j + 2 * R] = static_cast<double>(j) * dz;
    }
  }
  const double* zg() const { return cell.data() + 2 * R; }
  SpanData span() const {
    SpanData s;
    s.N = 2;
    s.R = R;
    s.Pprof = cell.data();
    s.K = K.data();
    s.Theta = Theta.data();
    s.alpha = alpha.data();
    s.h = 0.5;
    s.nu = nu.data();
    s.B = B.data();
    s.dz = dz;
    return s;
  }
};

TEST(Rk4Step, OneStepOfALinearEquationIsItsTaylorPolynomial) {
  // a = 2*1 - 4 = -2, c = (1*2*0.5*2) * 2*0.375*1 = 1.5, H = 0.1, A = 1.
  // RK4 on y' = a y + c gives y0*(1 + x + x^2/2 + x^3/6 + x^4/24) + c*H*(1 + x/2 + x^2/6 + x^3/24)
  // with x = a*H; by hand (exact fractions): 57281/60000.
  const ConstantSpan t(1, 1.0, 2.0, 0.375, 4.0, 1.0, 2.0);
  double A[] = {1.0, 0.0};
  std::vector<double> scratch(10);
  ase::rk4_step(0.0, A, 0.1, t.span(), scratch.data());
  EXPECT_NEAR(A[0], 57281.0 / 60000.0, 1e-15);
  EXPECT_EQ(A[1], 0.0);  // a pump has no noise bandwidth and starts dark
}

// With a = 0 and c = 2 the state after n steps is 2*n*H: the recorded values
// tell which step wrote each row.
ConstantSpan counting_span(std::size_t rows, double dz) { return ConstantSpan(rows, dz, 1.0, 1.0, 1.0, 1.0, 2.0); }

TEST(PropagateAse, RecordsEachSampleAtTheFirstStepThatReachesIt) {
  ConstantSpan t = counting_span(4, 1.0);
  const double zg[] = {0.0, 0.3502, 0.3508, 1.0};  // H = 0.001: rows 1 and 2 lie in step 351
  const double A0[] = {0.0, 0.0};
  for (Evaluation how : {Evaluation::plain, Evaluation::row_sums}) {
    std::vector<double> rec(8, 0.0);
    ase::propagate_ase(zg, A0, t.span(), rec.data(), how);
    EXPECT_NEAR(rec[0], 2 * 0.001, 1e-15);  // the first row holds the state after one step
    EXPECT_NEAR(rec[1], 2 * 0.351, 1e-12);
    EXPECT_EQ(rec[1], rec[2]);
    EXPECT_NEAR(rec[3], 2.0, 1e-12);
    for (int q = 4; q < 8; ++q) EXPECT_EQ(rec[q], 0.0);
  }
}

TEST(PropagateAse, TakesThe1001stStepAndReadsTheLastRowPastTheProfile) {
  // Grids j*dz whose 1000-step running sum falls short of the end by more than
  // the tolerance (checked in IEEE doubles with Python: short by 2.9e-11 m and
  // 1.6e-9 m).  The last row is then written by step 1001, whose final
  // evaluation point lies past the last row (row 1001 of 1001 rows, row 2001 of
  // 2001): it must read the last row, not the z column behind the powers.
  struct Grid {
    std::size_t R;
    double dz;
  };
  for (const Grid g : {Grid{1001, 149.06220047951922}, Grid{2001, 70.155}}) {
    ConstantSpan t = counting_span(g.R, g.dz);
    const double H = t.zg()[g.R - 1] / 1000.0;
    const double A0[] = {0.0, 0.0};
    for (Evaluation how : {Evaluation::plain, Evaluation::row_sums}) {
      std::vector<double> rec(2 * g.R, 0.0);
      ase::propagate_ase(t.zg(), A0, t.span(), rec.data(), how);
      EXPECT_NEAR(rec[g.R - 1], 2.0 * 1001.0 * H, 1e-9 * 2.0 * 1001.0 * H) << g.R;
    }
  }
}

TEST(PropagateAse, SpanSolutionMatchesTheClosedForm) {
  // a = 4e-4*0.1 - 8.6e-5 = -4.6e-5 /m, c = (1*2*0.5*5e-5) * 4e-4*1.25*0.1 = 2.5e-9 W/m over
  // 100 km: A(L) = c/a*(exp(a*L) - 1), mpmath at 40 digits.
  const ConstantSpan t(101, 1000.0, 4e-4, 1.25, 8.6e-5, 0.1, 5e-5);
  const double expected = 0.00005380153066605252269670671431556292358711;
  const double A0[] = {0.0, 0.0};
  std::vector<double> rec(2 * 101, 0.0);
  ase::propagate_ase(t.zg(), A0, t.span(), rec.data());
  EXPECT_NEAR(rec[100], expected, 1e-10 * expected);
  for (std::size_t q = 0; q < 101; ++q) EXPECT_EQ(rec[101 + q], 0.0);  // the pump stays dark
}

TEST(PropagateAse, GridsWithoutLengthLeaveTheRecordEmpty) {
  ConstantSpan t = counting_span(2, 1.0);
  const double A0[] = {0.0, 0.0};
  const std::vector<std::vector<double>> grids = {{5.0, 5.0}, {5.0, 3.0}, {kNaN, 1.0}, {0.0, kNaN}};
  for (const auto& zg : grids)
    for (Evaluation how : {Evaluation::plain, Evaluation::row_sums}) {
      std::vector<double> rec(4, 0.0);
      ase::propagate_ase(zg.data(), A0, t.span(), rec.data(), how);
      for (double v : rec) EXPECT_EQ(v, 0.0) << zg[0] << " .. " << zg[1];
    }
  // A single sample.
  ConstantSpan one = counting_span(1, 1.0);
  std::vector<double> rec(2, 0.0);
  ase::propagate_ase(one.zg(), A0, one.span(), rec.data());
  EXPECT_EQ(rec[0], 0.0);
}

TEST(PropagateAse, NoSourceWithoutPowerOrCoupling) {
  const double A0[] = {0.0, 0.0};
  const ConstantSpan dark(11, 100.0, 4e-4, 1.25, 8.6e-5, 0.0, 5e-5);      // pump power 0
  const ConstantSpan uncoupled(11, 100.0, 0.0, 1.25, 8.6e-5, 0.1, 5e-5);  // K = 0
  for (const ConstantSpan* t : {&dark, &uncoupled}) {
    std::vector<double> rec(22, 0.0);
    ase::propagate_ase(t->zg(), A0, t->span(), rec.data());
    for (double v : rec) EXPECT_EQ(v, 0.0);
  }
}

// A realistic span: Ns signals at 100 GHz spacing from 186.1 THz and Np
// counter-propagating pumps, signals decaying at 0.2 dB/km with Raman gain
// near the end, on grids of R rows spaced dz (starting at z0).
struct RealisticSpan {
  std::size_t N, R;
  std::vector<double> f, P, zg, K, theta, alpha, B;
  double dz;
  RealisticSpan(std::size_t Ns, std::size_t Np, std::size_t rows, double spacing, double z0)
      : N(Ns + Np), R(rows), dz(spacing) {
    f.resize(N);
    for (std::size_t i = 0; i < Ns; ++i) f[i] = 186.1e12 + 100e9 * static_cast<double>(i);
    for (std::size_t p = 0; p < Np; ++p) f[Ns + p] = 199e12 + 2.3e12 * static_cast<double>(p);
    fixture::SpanShape shape;
    shape.signals = Ns;
    shape.pumps = Np;
    shape.rows = R;
    shape.dz = dz;
    shape.z0 = z0;
    shape.signal_step = 0.01;
    shape.signal_loss = fixture::power_attenuation(0.2);
    shape.pump_loss = fixture::power_attenuation(0.25);
    shape.raman_rise = 1.4;
    fixture::SpanProfiles span = fixture::synthetic_span(shape);
    P = std::move(span.power);
    zg = std::move(span.z);
    const fixture::GainCurveSamples& curve = fixture::silica_like_gain_curve();
    K = physics::raman_coupling_matrix(N, f.data(), 299792458.0, physics::Fibre{4.1e-6, 0.12},
                                       fixture::kGainCurvePumpHz,
                                       physics::GainCurve{curve.shift.data(), curve.gain.data(), curve.shift.size()});
    theta = ase::thermal_occupancy_matrix(N, f.data(), kPlanck, kBoltz, 298.0);
    alpha.assign(N, fixture::power_attenuation(0.2));
    B.assign(N, 0.0);
    for (std::size_t k = 0; k < Ns; ++k) B[k] = 64e9;
  }
  SpanData span() const {
    SpanData s;
    s.N = N;
    s.R = R;
    s.Pprof = P.data();
    s.K = K.data();
    s.Theta = theta.data();
    s.alpha = alpha.data();
    s.h = kPlanck;
    s.nu = f.data();
    s.B = B.data();
    s.dz = dz;
    return s;
  }
};

TEST(PropagateAse, RowSumsAreBitIdenticalToThePlainEvaluation) {
  struct Case {
    std::size_t Ns, Np, R;
    double dz, z0;
  };
  const Case cases[] = {
      {13, 4, 201, 200.0, 0.0},               // fewer rows than steps; N not a multiple of the block
      {96, 4, 801, 100.0, 0.0},               // the C+L span of the benchmark
      {8, 2, 1001, 149.06220047951922, 0.0},  // 1001st step past the last row
      {5, 3, 2001, 70.155, 0.0},              // more rows than steps
      {6, 1, 301, 100.0, 5000.0},             // grid not starting at 0: rows past the profile
      {3, 0, 37, 100.0, 0.0},                 // signals alone drive the coupling
  };
  for (const Case& c : cases) {
    const RealisticSpan t(c.Ns, c.Np, c.R, c.dz, c.z0);
    const std::vector<double> A0(t.N, 0.0);
    std::vector<double> plain(t.R * t.N, 0.0), sums(t.R * t.N, 0.0);
    ase::propagate_ase(t.zg.data(), A0.data(), t.span(), plain.data(), Evaluation::plain);
    ase::propagate_ase(t.zg.data(), A0.data(), t.span(), sums.data(), Evaluation::row_sums);
    EXPECT_GT(plain[t.R - 1], 0.0) << c.R;
    std::size_t differing = 0;
    for (std::size_t j = 0; j < plain.size(); ++j)
      if (!(plain[j] == sums[j])) ++differing;
    EXPECT_EQ(differing, 0u) << "Ns = " << c.Ns << ", R = " << c.R;
  }
}

}  // namespace
