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

// Sets element i of field `name` (a real double array) to v.
inline void set_element(mxArray* s, const char* name, std::size_t i, double v) {
  mxGetPr(mxGetField(s, 0, name))[i] = v;
}

// Replaces field `name` by its transpose.
inline void transpose_field(mxArray* s, const char* name) {
  const mxArray* f = mxGetField(s, 0, name);
  const std::size_t m = mxGetM(f), n = mxGetN(f);
  std::vector<double> t(m * n);
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t j = 0; j < n; ++j) t[j + i * n] = mxGetPr(f)[i + j * m];
  own_host::set_field(s, name, own_host::matrix(n, m, t));
}

}  // namespace fixture

#endif
