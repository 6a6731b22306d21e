#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "power_profile/power_profile_link.h"
#include "tests/power_profile/test_link.h"

namespace {

using test_link::Link;
using test_link::Outputs;

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(ComputePowerProfiles, EveryThreadCountGivesTheSameBits) {
  struct Case {
    const char* what;
    std::size_t signals, pumps;
    std::vector<double> span_km;
    double deltaz;
  };
  const Case cases[] = {
      // N = 13: the last block of eight channels is partly padding; 3 spans
      // on 2 threads: two side by side, the third with its sweeps split in
      // two runs of samples. A request for 7 threads gets the CPUs this
      // process may use (splits wider than the machine: span_solver_test).
      {"3 spans, odd N", 11, 2, {50.0, 35.0, 42.0}, 100.0},
      // 7 spans: 6 side by side and 1 split on 2 threads.
      {"7 spans", 9, 2, {20.0, 18.0, 20.0, 15.0, 20.0, 12.0, 20.0}, 100.0},
      {"1 span, no pumps", 13, 0, {60.0}, 100.0},
      // 39 channels: two full tiles of three blocks of 8 rows in the
      // kernel, the last block partly padding.
      {"39 channels", 36, 3, {50.0}, 100.0},
  };
  for (const Case& c : cases)
    for (power_profile::SolverKind solver : {power_profile::SolverKind::ramp, power_profile::SolverKind::converged}) {
      Link link(c.signals, c.pumps, c.span_km, c.deltaz);
      link.in.solver = solver;
      const std::string what =
          std::string(c.what) + (solver == power_profile::SolverKind::ramp ? ", ramp" : ", converged");
      Outputs one(link);
      ASSERT_FALSE(
          power_profile::compute_power_profiles(link.in, link.nz.data(), 1, one.pointers.data(), one.coeffs.data()))
          << what;
      for (const std::vector<double>& p : one.profiles)
        for (double v : p) ASSERT_TRUE(v > 0.0 || v == 0.0) << what;  // written, no NaN
      for (double v : one.coeffs) ASSERT_NE(v, -1.0) << what;
      for (std::size_t threads : {2, 7}) {
        Outputs many(link);
        ASSERT_FALSE(power_profile::compute_power_profiles(link.in, link.nz.data(), threads, many.pointers.data(),
                                                           many.coeffs.data()))
            << what;
        for (std::size_t s = 0; s < link.in.Nspan; ++s)
          EXPECT_TRUE(same_bits(one.profiles[s], many.profiles[s]))
              << what << ", " << threads << " threads, span " << s;
        EXPECT_TRUE(same_bits(one.coeffs, many.coeffs)) << what << ", " << threads << " threads";
      }
    }
}

TEST(ComputePowerProfiles, ReportsTheFirstDivergingSpanForEveryThreadCount) {
  // Pumps launched with 0 W cannot be pinned: spans 1 and 3 of 5 diverge.
  Link link(4, 2, {10.0, 10.0, 10.0, 10.0, 10.0}, 500.0);
  const std::size_t rows = 6;
  for (std::size_t s : {1, 3}) link.P_pump_W[s + 1 * rows] = 0.0;
  for (std::size_t threads : {1, 2, 3, 7}) {
    Outputs out(link);
    const std::optional<std::size_t> first =
        power_profile::compute_power_profiles(link.in, link.nz.data(), threads, out.pointers.data(), out.coeffs.data());
    ASSERT_TRUE(first.has_value()) << threads << " threads";
    EXPECT_EQ(*first, 1u) << threads << " threads";
  }
}

}  // namespace
