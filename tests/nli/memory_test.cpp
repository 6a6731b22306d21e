// Runs with the counting operator new of tests/support: what the interference
// cores allocate, against what they estimate.
#include <gtest/gtest.h>

#include <vector>

#include "nli/sci_power.h"
#include "nli/xci_power.h"
#include "tests/nli/sci_link.h"
#include "tests/nli/xci_link.h"
#include "tests/support/counting_allocator.h"

namespace {

// Peak bytes a call allocates beyond what was live before it; nothing may
// stay allocated afterwards.
template <class Call>
double bytes_used(Call&& call) {
  const std::size_t before = counting_allocator::live_bytes();
  counting_allocator::reset_peak();
  call();
  EXPECT_EQ(counting_allocator::live_bytes(), before);
  return static_cast<double>(counting_allocator::peak_bytes() - before);
}

TEST(InterferenceEstimates, BoundWhatTheCoresAllocate) {
  const nli_test::SciLink sci_link(3);
  std::vector<double> sci(3 * nli_test::SciLink::kChannels);
  // The estimate counts the result too, which the caller holds here.
  const double sci_estimate = nli::sci_working_set_bytes(3, nli_test::SciLink::kChannels);
  const double sci_used = bytes_used([&] { nli::compute_sci(sci_link.fields(), sci.data()); }) + 8.0 * sci.size();
  EXPECT_LE(sci_used, sci_estimate);
  EXPECT_GT(sci_used, 0.5 * sci_estimate) << "the estimate is far above the use";

  const nli_test::Link xci_link(10, 40);
  for (std::size_t threads : {1, 3}) {
    std::vector<double> acc(400), span(400);
    const double used = bytes_used([&] { nli::compute_xci(xci_link.fields(), acc.data(), span.data(), threads); });
    const nli::XciCost cost = nli::xci_cost(10, 40, threads);
    EXPECT_LE(used, cost.bytes) << threads << " threads";
    EXPECT_GT(used, 0.5 * cost.bytes) << threads << " threads: the estimate is far above the use";
  }
}

}  // namespace
