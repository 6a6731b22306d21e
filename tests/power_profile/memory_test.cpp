// Runs with the counting operator new of tests/support: what the core
// allocates, against what it estimates, and a failing allocation on a worker.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "power_profile/power_profile_link.h"
#include "tests/power_profile/test_link.h"
#include "tests/support/counting_allocator.h"

namespace {

using test_link::Link;
using test_link::Outputs;

struct Case {
  const char* what;
  std::size_t signals, pumps;
  std::vector<double> span_km;
  std::size_t threads;
};

// Library code allocates through the nothrow forms too (std::stable_sort's
// buffer): they must be counted and released through the same header, also
// under the sanitizers, whose runtime defines those forms itself.
TEST(CountingAllocator, CountsAndReleasesNothrowBlocks) {
  const std::size_t before = counting_allocator::live_bytes();
  int* one = new (std::nothrow) int[100];
  double* aligned = static_cast<double*>(::operator new(64, std::align_val_t{64}, std::nothrow));
  EXPECT_EQ(counting_allocator::live_bytes(), before + 100 * sizeof(int) + 64);
  ::operator delete(aligned, std::align_val_t{64}, std::nothrow);
  delete[] one;
  EXPECT_EQ(counting_allocator::live_bytes(), before);
}

const Case kCases[] = {
    {"one span, one thread", 36, 4, {80.0}, 1},
    {"one span, sweeps split", 36, 4, {80.0}, 2},
    {"spans side by side, then one split", 36, 4, {80.0, 60.0, 80.0}, 2},
    {"fewer spans than threads", 36, 4, {80.0, 80.0}, 3},
    {"many short spans", 10, 2, {20.0, 20.0, 20.0, 20.0}, 4},
};

TEST(PowerProfileEstimate, BoundsWhatTheCoreAllocates) {
  for (power_profile::SolverKind solver : {power_profile::SolverKind::ramp, power_profile::SolverKind::converged})
    for (const Case& c : kCases) {
      Link link(c.signals, c.pumps, c.span_km, 100.0);
      link.in.solver = solver;
      Outputs out(link);
      const power_profile::CallEstimate e = power_profile::estimate_call(link.in, link.nz.data(), c.threads);
      std::size_t output_bytes = out.coeffs.size() * sizeof(double);
      for (const std::vector<double>& p : out.profiles) output_bytes += p.size() * sizeof(double);
      EXPECT_EQ(e.output_bytes, static_cast<double>(output_bytes)) << c.what;

      const std::size_t before = counting_allocator::live_bytes();
      counting_allocator::reset_peak();
      ASSERT_FALSE(power_profile::compute_power_profiles(link.in, link.nz.data(), c.threads, out.pointers.data(),
                                                         out.coeffs.data()));
      const double used = static_cast<double>(counting_allocator::peak_bytes() - before);
      EXPECT_EQ(counting_allocator::live_bytes(), before) << c.what;
      EXPECT_LE(used, e.working_bytes) << c.what;
      // The ramp solver's estimate adds up the sizes it allocates, so the
      // bound above suffices; the converged solver's is written apart.
      if (solver == power_profile::SolverKind::converged) {
        EXPECT_GT(used, 0.4 * e.working_bytes) << c.what << ": the estimate is far above the use";
      }
    }
}

TEST(PowerProfileEstimate, AFailedAllocationOnAWorkerEndsTheCallAndLeaksNothing) {
  // One span: the sweeps and fits are split, the fits allocate on the
  // workers. Three spans: two are solved side by side, each allocating on
  // its own thread.
  for (const std::vector<double>& spans : {std::vector<double>{30.0}, std::vector<double>{30.0, 30.0, 30.0}}) {
    const Link link(11, 2, spans, 100.0);
    Outputs out(link);
    const std::size_t before = counting_allocator::live_bytes();
    counting_allocator::fail_on_other_threads(true);
    EXPECT_THROW(
        power_profile::compute_power_profiles(link.in, link.nz.data(), 2, out.pointers.data(), out.coeffs.data()),
        std::bad_alloc)
        << spans.size() << " spans";
    counting_allocator::fail_on_other_threads(false);
    EXPECT_EQ(counting_allocator::live_bytes(), before) << spans.size() << " spans";
  }
}

}  // namespace
