// Test-side helpers of our own host layer: build parameter structs in C++,
// call a module's entry point, catch its errors and watch for leaks.
#ifndef LINK_TOOLKIT_OWN_HOST_H
#define LINK_TOOLKIT_OWN_HOST_H

#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "mex.h"

namespace own_host {

// What mexErrMsgIdAndTxt / mexErrMsgTxt throw. `id` is empty for mexErrMsgTxt.
struct HostError : std::runtime_error {
  HostError(std::string id_, std::string message_)
      : std::runtime_error(message_), id(std::move(id_)), message(std::move(message_)) {}
  std::string id;
  std::string message;
};

struct Destroy {
  void operator()(mxArray* a) const { mxDestroyArray(a); }
};
using Array = std::unique_ptr<mxArray, Destroy>;

// Column-major m x n real double matrix; `values` may be shorter (rest zero).
mxArray* matrix(size_t m, size_t n, const std::vector<double>& values = {});
mxArray* row(const std::vector<double>& values);
mxArray* scalar(double v);
mxArray* text(const std::string& s);
mxArray* complex_matrix(size_t m, size_t n);
mxArray* cell_row(const std::vector<mxArray*>& items);  // takes ownership
mxArray* empty_struct();                                // 1x1 struct, no fields
// A struct array of size `dims` whose every element is a copy of the 1x1
// struct `element` (an empty array when a dimension is 0).
mxArray* struct_array(const mxArray* element, const std::vector<size_t>& dims);

// Replaces (and destroys) any previous value; takes ownership of `value`.
void set_field(mxArray* s, const std::string& name, mxArray* value);
void remove_field(mxArray* s, const std::string& name);
std::vector<double> values(const mxArray* a);  // copy of the real doubles
double* imaginary(const mxArray* a);           // imaginary parts of a complex double array
std::string text_of(const mxArray* a);         // the characters of a char array
std::vector<std::string> field_names(const mxArray* s);

// Result of one call: the filled output slots, destroyed with the object.
struct Outputs {
  std::vector<Array> slots;
  const mxArray* operator[](size_t i) const { return slots.at(i).get(); }
};

// Calls the module's entry point with plhs sized max(nlhs, 1); HostError
// propagates.  Inline, so that the test itself pulls in the module's entry.
inline Outputs call(int nlhs, const std::vector<const mxArray*>& inputs) {
  std::vector<mxArray*> plhs(static_cast<size_t>(nlhs > 1 ? nlhs : 1), nullptr);
  std::vector<const mxArray*> prhs(inputs);
  mexFunction(nlhs, plhs.data(), static_cast<int>(prhs.size()), prhs.data());
  Outputs out;
  for (mxArray* a : plhs) out.slots.emplace_back(a);
  return out;
}

// Arrays and mxMalloc blocks alive right now, in every thread (for leak
// checks after errors).
long live_arrays();
long live_blocks();

// Everything mexPrintf wrote on this thread since its last take_printed().
std::string take_printed();

}  // namespace own_host

#endif
