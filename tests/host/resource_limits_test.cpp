// A front end tells a refused resource request from a faulty link by the
// message alone: every refusal the budgets raise, and the entry point's
// out-of-memory report, must be recognised, and a link's own errors not.
#include "host/resource_limits.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/entry_guard.h"

namespace {

const frame::StructView kView{nullptr, "Quellor_mex:InvalidInput"};

std::string message_of(const std::function<void()>& refuse) {
  try {
    refuse();
  } catch (const frame::ModuleError& e) {
    return e.message;
  }
  ADD_FAILURE() << "no refusal";
  return "";
}

TEST(ResourceLimits, EveryRefusalIsRecognisedAndNoLinkErrorIs) {
  const std::string memory =
      message_of([] { frame::require_memory(kView, 1e30, "This link (10 spans, 100 channels)"); });
  const std::string work = message_of([] { frame::require_work(kView, 1e30, "Solving this link"); });
  EXPECT_TRUE(frame::is_resource_refusal(memory)) << memory;
  EXPECT_TRUE(frame::is_resource_refusal(work)) << work;
  EXPECT_TRUE(frame::is_resource_refusal(frame::kOutOfMemoryMessage));

  for (const char* link_error : {"Field 'Nspan' is missing from the parameter struct.",
                                 "Field 'deltaz' must be a positive, finite spacing in metres; it is 0.",
                                 "SPPs calculator diverges.\n", ""})
    EXPECT_FALSE(frame::is_resource_refusal(link_error)) << link_error;
}

}  // namespace
