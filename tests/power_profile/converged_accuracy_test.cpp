// The converged solver against an independent solution of the same
// continuous equations (tests/power_profile/raman_reference.h: fourth-order
// Runge–Kutta in log-powers, 50 m steps, and Newton shooting on the
// counter-propagating channels). The reference's own error is far below
// what is checked here: with 12.5 m steps instead of 50 m it moves by less
// than 3e-11 dB on all three spans (measured when this test was written).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "tests/power_profile/example_span.h"
#include "tests/power_profile/raman_reference.h"

namespace {

using power_profile::SolverKind;

// Largest |10·log10(P/P_ref)| over every channel and every reference
// sample; the solver's samples are `every` times as dense.
double largest_dB(const std::vector<double>& P, std::size_t nz, const std::vector<double>& ref, std::size_t N,
                  std::size_t ref_nz, std::size_t every) {
  double d = 0.0;
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = 0; j < ref_nz; ++j) {
      const double v = std::fabs(10.0 * std::log10(P[j * every + i * nz] / ref[i + j * N]));
      if (!(v <= d)) d = v;
    }
  return d;
}

TEST(ConvergedSolver, SolvesTheContinuousEquationsToSecondOrderInTheStep) {
  struct Case {
    const char* what;
    std::array<double, 4> pump_W, direction;
  };
  const Case cases[] = {
      {"example span: four counter-pumps", example_span::kExamplePumps_W, example_span::kCounter},
      {"bidirectional: a 200 mW co-pump at 1425 nm, three counter-pumps", {0.2, 0.165, 0.095, 0.135}, {1, -1, -1, -1}},
      // The example's pumps as co-pumps launched at half their power.
      {"co-pumped", {0.175, 0.0825, 0.0475, 0.0675}, {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    const example_span::Span coarse(c.pump_W, c.direction, 100.0, SolverKind::converged);
    const example_span::Span fine(c.pump_W, c.direction, 50.0, SolverKind::converged);
    const std::size_t N = coarse.channels(), nz = coarse.nz[0];
    const std::vector<double> ref = raman_reference::solve(coarse.reference(), 2);
    // Every signal and pump at every 100 m sample.
    const double d100 = largest_dB(example_span::solve(coarse), nz, ref, N, nz, 1);
    const double d50 = largest_dB(example_span::solve(fine), fine.nz[0], ref, N, nz, 2);
    EXPECT_LT(d100, 0.005) << c.what;
    // The trapezoid's second order: halving the step quarters the error.
    EXPECT_NEAR(d100 / d50, 4.0, 0.2) << c.what << ": " << d100 << " dB and " << d50 << " dB";
  }
}

}  // namespace
