// Runs with the counting operator new of tests/support: what the interference
// cores allocate, against what they estimate.
#include <gtest/gtest.h>

#include <vector>

#include "nli/egn_power.h"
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

// The 'egn' estimates bound the tables at their largest, which small links
// never fill: only the bound is checked, with and without formats.
TEST(InterferenceEstimates, EgnBoundsWhatItsCoresAllocate) {
  const nli_test::SciLink sci_link(3);
  const std::size_t C = nli_test::SciLink::kChannels;
  const std::vector<double> qam16(C, 0.68);
  std::vector<double> sci(3 * C);
  const nli_test::Link xci_link(3, 6);
  const std::vector<double> qpsk(6, 1.0);
  std::vector<double> acc(18), span(18);
  for (std::size_t threads : {1, 3}) {
    for (bool formats : {false, true}) {
      const double sci_used = bytes_used([&] {
        nli::compute_sci_egn(sci_link.fields(), formats ? qam16.data() : nullptr, sci.data(), threads);
      }) + 8.0 * sci.size();
      EXPECT_LE(sci_used, nli::sci_egn_cost(3, C, formats, threads).bytes) << threads << " " << formats;
      const double xci_used = bytes_used([&] {
        nli::compute_xci_egn(xci_link.fields(), formats ? qpsk.data() : nullptr, acc.data(), span.data(), threads);
      });
      EXPECT_LE(xci_used, nli::xci_egn_cost(3, 6, formats, threads).bytes) << threads << " " << formats;
    }
  }
}

}  // namespace
