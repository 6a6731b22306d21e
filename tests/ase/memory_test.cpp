// Runs with the counting operator new of tests/support: what the ASE core
// allocates, against what it estimates, and a failing allocation on a worker.
#include <gtest/gtest.h>

#include <new>

#include "ase/ase_link.h"
#include "tests/ase/small_link.h"
#include "tests/support/counting_allocator.h"

namespace {

// Six cases: two evaluations, each run with one to three threads. Each estimate is made for the
// same inputs before its call, so each case checks its own bound.
TEST(AseEstimate, BoundsWhatTheCoreAllocates) {
  const ase_test::SmallLink link;
  for (ase::Evaluation how : {ase::Evaluation::row_sums, ase::Evaluation::plain})
    for (std::size_t threads : {1, 2, 3}) {
      const ase::CallEstimate e = ase::estimate_call(link.in, threads, how);
      const std::size_t before = counting_allocator::live_bytes();
      // Live bytes are recorded first and then the peak is reset, so peak minus before is this
      // call's own high-water mark, not including what the fixture already holds.
      counting_allocator::reset_peak();
      {
        const ase::AseOutputs out = ase::compute_ase(link.in, how, threads);
        EXPECT_EQ(out.raman.size(), link.S * link.Ns);
      }
      const double used = static_cast<double>(counting_allocator::peak_bytes() - before);
      EXPECT_EQ(counting_allocator::live_bytes(), before) << threads << " threads";
      EXPECT_LE(used, e.working_bytes) << threads << " threads";
      // There is a lower bound as well: using under 40% of the estimate fails. For example, an
      // estimate of 1000 bytes needs more than 400 bytes used.
      EXPECT_GT(used, 0.4 * e.working_bytes) << threads << " threads: the estimate is far above the use";
    }
}

TEST(AseEstimate, AFailedAllocationOnAWorkerEndsTheCallAndLeaksNothing) {
  const ase_test::SmallLink link;
  const std::size_t before = counting_allocator::live_bytes();
  counting_allocator::fail_on_other_threads(true);
  EXPECT_THROW(ase::compute_ase(link.in, ase::Evaluation::row_sums, 3), std::bad_alloc);
  // The flag is cleared right after the throw, so the leak check and later tests allocate
  // normally.
  counting_allocator::fail_on_other_threads(false);
  EXPECT_EQ(counting_allocator::live_bytes(), before);
}

}  // namespace
