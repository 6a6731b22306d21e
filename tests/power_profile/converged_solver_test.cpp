// The converged solver on the spans a designer meets: co-, counter- and
// bidirectionally pumped, strongly depleting pumps, no pumps, one sample; and
// how it ends when it cannot converge or the solution overflows.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "power_profile/power_profile_link.h"
#include "tests/power_profile/example_span.h"
#include "tests/power_profile/test_link.h"

namespace {

using power_profile::SolverKind;

// Largest |step residual| of the discrete equations, in nepers: for every
// channel k and every step j -> j+1,
//   ln P_k(j+1) - ln P_k(j) - (slope_k + (Y_k(j) + Y_k(j+1))/2)·deltaz,
// Y = Cd·P, formed here with plain loops from the returned profile.
double largest_step_residual(const example_span::Span& s, const std::vector<double>& P) {
  const std::size_t N = s.channels(), nz = s.nz[0];
  const double dz = s.in.deltaz;
  std::vector<double> Y(N * nz, 0.0);
  for (std::size_t j = 0; j < nz; ++j)
    for (std::size_t i = 0; i < N; ++i)
      for (std::size_t k = 0; k < N; ++k) Y[k + j * N] += s.Cd[k + i * N] * P[j + i * nz];
  double worst = 0.0;
  for (std::size_t k = 0; k < N; ++k)
    for (std::size_t j = 0; j + 1 < nz; ++j) {
      const double step = std::log(P[j + 1 + k * nz] / P[j + k * nz]) -
                          (-s.Dir[k] * s.A2[k] + 0.5 * (Y[k + j * N] + Y[k + (j + 1) * N])) * dz;
      if (!(std::fabs(step) <= worst)) worst = std::fabs(step);
    }
  return worst;
}

TEST(ConvergedSolver, MeetsItsBoundaryConditionsAndTheDiscreteEquationsWithStrongPumps) {
  struct Case {
    const char* what;
    std::array<double, 4> pump_W, direction;
    double most_iterations;
  };
  // 1.6 W of pumps in all: they lose several dB to the signals and to each
  // other. The iteration counts are what the solver needs today, with room.
  const Case cases[] = {
      {"counter-pumped", {0.6, 0.4, 0.3, 0.3}, {-1, -1, -1, -1}, 25},
      {"co-pumped", {0.6, 0.4, 0.3, 0.3}, {1, 1, 1, 1}, 1},
      {"bidirectional", {0.6, 0.4, 0.3, 0.3}, {1, -1, 1, -1}, 15},
      // 2.5 W: the plain passes swing between undepleted and exhausted pumps;
      // the counter-pumps are raised to their power over several levels.
      {"counter-pumped, 2.5 W", {1.0, 0.6, 0.5, 0.4}, {-1, -1, -1, -1}, 120},
      {"example span", example_span::kExamplePumps_W, example_span::kCounter, 10},
  };
  for (const Case& c : cases) {
    const example_span::Span s(c.pump_W, c.direction, 100.0, SolverKind::converged);
    double iterations = 0.0;
    const std::vector<double> P = example_span::solve(s, 1, &iterations);
    EXPECT_LE(iterations, c.most_iterations) << c.what;
    const std::size_t N = s.channels(), nz = s.nz[0];
    for (std::size_t k = 0; k < N; ++k) {
      // Signals and co-pumps launched at z = 0, counter-pumps at z = L.
      const std::size_t at = k < s.in.Ns || s.Dir[k] > 0 ? 0 : nz - 1;
      EXPECT_NEAR(P[at + k * nz], s.P0[k], 1e-15 * s.P0[k]) << c.what << ", channel " << k;
    }
    // The default tolerance, 1e-6 dB over the span, leaves each step's
    // equation satisfied to about 1e-10.
    EXPECT_LT(largest_step_residual(s, P), 1e-9) << c.what;
  }
}

// Span 0 of a small link (test_link) with the converged solver.
struct Solved {
  std::optional<std::size_t> diverged;
  power_profile::ConvergenceOutputs convergence;
  std::vector<double> iterations, residual_dB;
  test_link::Outputs out;
  Solved(test_link::Link& link, double tol_dB = 1e-6)
      : iterations(link.in.Nspan, -1.0), residual_dB(link.in.Nspan, -1.0), out(link) {
    link.in.solver = SolverKind::converged;
    link.in.solver_tol_dB = tol_dB;
    convergence.iterations = iterations.data();
    convergence.residual_dB = residual_dB.data();
    diverged = power_profile::compute_power_profiles(link.in, link.nz.data(), 1, out.pointers.data(), out.coeffs.data(),
                                                     &convergence);
  }
};

TEST(ConvergedSolver, SolvesSpansWithoutCounterPumpsOrSignalsAndWithOneSample) {
  {
    // No pumps: an initial-value problem, one forward pass.
    test_link::Link link(13, 0, {60.0}, 100.0);
    const Solved s(link);
    ASSERT_FALSE(s.diverged);
    EXPECT_FALSE(s.convergence.not_converged);
    EXPECT_EQ(s.iterations[0], 1.0);
    EXPECT_LE(s.residual_dB[0], 1e-6);
    // Against the ramp: the same discrete equations, which the ramp solves
    // to rounding when nothing is pinned at the span end.
    test_link::Outputs ramp(link);
    link.in.solver = SolverKind::ramp;
    ASSERT_FALSE(
        power_profile::compute_power_profiles(link.in, link.nz.data(), 1, ramp.pointers.data(), ramp.coeffs.data()));
    for (std::size_t k = 0; k < s.out.profiles[0].size(); ++k)
      EXPECT_NEAR(s.out.profiles[0][k], ramp.profiles[0][k], 1e-9 * ramp.profiles[0][k]);
  }
  {
    // Pumps and no signal (which the ramp cannot pin): the two counter-pumps
    // only lose power to the fibre and to each other, and end at their
    // launch power.
    test_link::Link link(0, 2, {10.0}, 500.0);
    const Solved s(link);
    ASSERT_FALSE(s.diverged);
    EXPECT_FALSE(s.convergence.not_converged);
    EXPECT_LE(s.residual_dB[0], 1e-6);
    const std::vector<double>& P = s.out.profiles[0];
    const std::size_t nz = link.nz[0];
    for (std::size_t k = 0; k < 2; ++k) {
      EXPECT_NEAR(P[nz - 1 + k * nz], 0.15, 1e-15);
      EXPECT_LT(P[k * nz], 0.15 * 0.8);  // at least the 0.25 dB/km over 10 km
    }
  }
  {
    // One sample (a span shorter than the step): every channel at its launch
    // power, counter-pumps included.
    test_link::Link link(3, 2, {0.05}, 100.0);
    const Solved s(link);
    ASSERT_FALSE(s.diverged);
    EXPECT_FALSE(s.convergence.not_converged);
    EXPECT_EQ(s.iterations[0], 1.0);
    EXPECT_EQ(s.residual_dB[0], 0.0);
    EXPECT_EQ(s.out.profiles[0], (std::vector<double>{1e-3, 1e-3, 1e-3, 0.15, 0.15, 0.0}));
  }
}

TEST(ConvergedSolver, ReportsTheSpanItCannotConvergeOrThatOverflows) {
  {
    // No iteration reaches a change below 1e-300 dB: span 2 (from 1) is
    // reported, and span 3 is not solved.
    test_link::Link link(5, 2, {10.0, 10.0, 10.0}, 500.0);
    const Solved s(link, 1e-300);
    ASSERT_FALSE(s.diverged);
    ASSERT_TRUE(s.convergence.not_converged);
    EXPECT_EQ(*s.convergence.not_converged, 0u);
    EXPECT_EQ(s.iterations[0], 150.0);
    EXPECT_GT(s.residual_dB[0], 1e-300);
  }
  {
    // Signals of 1e300 W in span 1: the exponents overflow, which is the
    // divergence the ramp reports too.
    test_link::Link link(5, 2, {10.0, 10.0}, 500.0);
    for (std::size_t k = 0; k < 5; ++k) link.P_signal_W[1 + 3 * k] = 1e300;  // rows 0-2: spans 0, 1 and the end
    const Solved s(link);
    ASSERT_TRUE(s.diverged);
    EXPECT_EQ(*s.diverged, 1u);
  }
}

}  // namespace
