// A front end tells a refused resource request from a faulty link by the
// message alone: every refusal the budgets raise, and the entry point's
// out-of-memory report, must be recognised, and a link's own errors not.
#include "host/resource_limits.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/entry_guard.h"

namespace {

const host::StructView kView{nullptr, "Quellor_mex:InvalidInput"};

std::string message_of(const std::function<void()>& refuse) {
  try {
    refuse();
  } catch (const host::ModuleError& e) {
    return e.message;
  }
  ADD_FAILURE() << "no refusal";
  return "";
}

TEST(ResourceLimits, EveryRefusalIsRecognisedAndNoLinkErrorIs) {
  const std::string memory =
      message_of([] { host::require_memory(kView, 1e30, "This link (10 spans, 100 channels)"); });
  const std::string work = message_of([] { host::require_work(kView, 1e30, "Solving this link"); });
  EXPECT_TRUE(host::is_resource_refusal(memory)) << memory;
  EXPECT_TRUE(host::is_resource_refusal(work)) << work;
  EXPECT_TRUE(host::is_resource_refusal(host::kOutOfMemoryMessage));

  for (const char* link_error : {"Field 'Nspan' is missing from the parameter struct.",
                                 "Field 'deltaz' must be a positive, finite spacing in metres; it is 0.",
                                 "SPPs calculator diverges.\n", ""})
    EXPECT_FALSE(host::is_resource_refusal(link_error)) << link_error;
}

}  // namespace
