// Calling a module's entry point in a test and expecting it to fail.
#ifndef LINK_TOOLKIT_MODULE_CALL_H
#define LINK_TOOLKIT_MODULE_CALL_H

#include <gtest/gtest.h>

#include <vector>

#include "own_host.h"

namespace fixture {

// The host error the call raises; the test fails when it raises none.
inline own_host::HostError call_error(int nlhs, const std::vector<const mxArray*>& in) {
  try {
    own_host::call(nlhs, in);
  } catch (const own_host::HostError& e) {
    return e;
  }
  ADD_FAILURE() << "the call did not raise an error";
  return own_host::HostError("", "");
}

}  // namespace fixture

#endif
