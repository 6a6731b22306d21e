/*
 * Spoils a valid host parameter struct from fuzz bytes and drives a module's entry point with it,
 * aborting on the outcomes the targets count as findings. mutate reads the input in 4-byte groups
 * (field selector, action, two operands) and edits the struct in place through own_host helpers.
 * It returns the struct-array size that the last dims group asked for. run_input builds the small
 * link, lets a completer add module fields and mutates with the bytes after the first. It then
 * hands the link, or a struct array made from it, to call_entry, which takes its argument and
 * output counts from the first byte.
 */
#include "tests/fuzz/struct_mutator.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace fuzz {

namespace {

// Edge values picked by byte: signed zeros, NaN and infinities, magnitudes near the ends of the
// double range including a subnormal, values at the 32-bit integer limits, and ordinary small
// numbers.
const double kValues[] = {0.0,          -0.0,      1.0,   -1.0,   0.5,    2.7,  -2.7,         NAN,
                          INFINITY,     -INFINITY, 1e300, -1e300, 1e-300, 1e10, 2147483647.0, 2147483648.0,
                          4294967296.0, 9.3e18,    1e20,  3.0,    9.0,    12.0, 100.0,        1e6,
                          5e-324,       1e-3,      500.0, 80.0,   2e14,   -1e-6};
const std::size_t kValueCount = sizeof kValues / sizeof kValues[0];

// The table has 30 entries, so a byte is taken modulo 30: byte 31 picks entry 1, which is -0.0.
double value(std::uint8_t b) { return kValues[b % kValueCount]; }

// Builds an m x n matrix and fills it by cycling the old real values. For example, old [a b c]
// into 2 x 2 gives a, b, c, a. With no usable old array, the new matrix is left as
// own_host::matrix made it.
mxArray* resized(const mxArray* old, std::size_t m, std::size_t n) {
  mxArray* a = own_host::matrix(m, n);
  if (old && mxIsDouble(old) && !mxIsComplex(old) && mxGetNumberOfElements(old) > 0) {
    const double* src = mxGetPr(old);
    double* dst = mxGetPr(a);
    std::size_t have = mxGetNumberOfElements(old);
    for (std::size_t i = 0; i < m * n; ++i) dst[i] = src[i % have];
  }
  return a;
}

}  // namespace

std::vector<std::size_t> mutate(mxArray* link, const std::vector<std::string>& fields, const std::uint8_t* data,
                                std::size_t size) {
  std::vector<std::size_t> dims{1, 1};
  // Only whole groups are read; 1 to 3 trailing bytes are ignored.
  for (std::size_t at = 0; at + 4 <= size; at += 4) {
    const std::string& name = fields[data[at] % fields.size()];
    const std::uint8_t action = data[at + 1], x = data[at + 2], y = data[at + 3];
    // This is null when the named field was removed or never present; the in-place actions below
    // check for that and then do nothing.
    const mxArray* old = mxGetField(link, 0, name.c_str());
    switch (action % 15) {
      case 0:
        own_host::remove_field(link, name);
        break;
      case 1:
        own_host::set_field(link, name, own_host::text("bad"));
        break;
      case 2:
        own_host::set_field(link, name, own_host::complex_matrix(x % 4, y % 4));
        break;
      case 3:
        own_host::set_field(link, name, own_host::matrix(0, (x % 2) * (y % 5)));
        break;
      case 4: {
        std::vector<mxArray*> items;
        for (int i = 0; i < x % 4; ++i) items.push_back(resized(old, y % 7, 1 + x % 3));
        own_host::set_field(link, name, own_host::cell_row(items));
        break;
      }
      case 5:
        own_host::set_field(link, name, own_host::scalar(value(x)));
        break;
      case 6:
        // Overwrites one element in place; the index (7x + y) modulo the element count spreads
        // groups over the array.
        if (old && mxIsDouble(old) && !mxIsComplex(old) && mxGetNumberOfElements(old) > 0)
          mxGetPr(old)[(static_cast<std::size_t>(x) * 7 + y) % mxGetNumberOfElements(old)] = value(y);
        break;
      case 7:
        own_host::set_field(link, name, resized(old, x % 9, y % 13));
        break;
      case 8:
        own_host::set_field(link, name, own_host::empty_struct());
        break;
      // Scales every element in place, so one group can turn a whole field into zeros, NaNs or
      // infinities.
      case 9:
        if (old && mxIsDouble(old) && !mxIsComplex(old))
          for (std::size_t i = 0; i < mxGetNumberOfElements(old); ++i) mxGetPr(old)[i] *= value(x);
        break;
      case 10:
        own_host::set_field(link, name, own_host::row(std::vector<double>(x % 40, value(y))));
        break;
      case 11:
        // Spoil one matrix inside a cell field (the profiles of a span).
        if (old && mxIsCell(old) && mxGetNumberOfElements(old) > 0) {
          mxArray* cell = mxGetCell(old, x % mxGetNumberOfElements(old));
          if (cell && mxIsDouble(cell) && mxGetNumberOfElements(cell) > 0) {
            // Odd y overwrites one element with value(y >> 1); even y replaces the cell with a
            // resized copy.
            if (y & 1)
              mxGetPr(cell)[(static_cast<std::size_t>(y) * 13) % mxGetNumberOfElements(cell)] = value(y >> 1);
            else {
              // The copy is made before the old cell is destroyed because resized reads from it;
              // the new matrix then takes the same slot.
              mxArray* grown = resized(cell, 1 + (y >> 1) % 40, 1 + x % 9);
              mxDestroyArray(cell);
              mxSetCell(const_cast<mxArray*>(old), x % mxGetNumberOfElements(old), grown);
            }
          }
        }
        break;
      case 12:
        // The same elements, transposed: a matrix read with the wrong stride.
        if (old && mxIsDouble(old) && !mxIsComplex(old) && mxGetNumberOfDimensions(old) == 2) {
          const std::size_t m = mxGetM(old), n = mxGetN(old);
          mxArray* t = own_host::matrix(n, m);
          for (std::size_t i = 0; i < m; ++i)
            for (std::size_t j = 0; j < n; ++j) mxGetPr(t)[j + i * n] = mxGetPr(old)[i + j * m];
          own_host::set_field(link, name, t);
        }
        break;
      // Odd x adds a row, filled by cycling the old values; even x drops one, stopping at zero
      // rows, so 3 x 2 becomes 2 x 2.
      case 13:
        // One row more or fewer, the rest kept.
        if (old && mxIsDouble(old) && !mxIsComplex(old) && mxGetNumberOfDimensions(old) == 2)
          own_host::set_field(link, name,
                              resized(old, x & 1 ? mxGetM(old) + 1 : (mxGetM(old) > 0 ? mxGetM(old) - 1 : 0),
                                      mxGetN(old)));
        break;
      case 14:
        // Each operand is 0 to 2, and the last such group wins; 1 x 1 keeps a single struct.
        dims = {static_cast<std::size_t>(x % 3), static_cast<std::size_t>(y % 3)};
        break;
    }
  }
  return dims;
}

void call_entry(const mxArray* link, std::uint8_t counts) {
  // Only multiples of 7 vary the argument count, as (counts/7) % 3: 14 gives 2 arguments and 21
  // gives 0. The output count is the high nibble modulo 3, so 0x25 gives 2.
  const int nrhs = counts % 7 == 0 ? (counts / 7) % 3 : 1;  // mostly one argument
  const int nlhs = (counts >> 4) % 3;
  std::vector<const mxArray*> in(static_cast<std::size_t>(nrhs), link);
  // Live counts are taken before the call, so any difference afterwards belongs to this call.
  const long arrays = own_host::live_arrays(), blocks = own_host::live_blocks();
  try {
    own_host::Outputs out = own_host::call(nlhs, in);
    // A normal return must fill the first slot, even when no outputs were requested.
    if (out.slots.empty() || !out.slots[0]) {
      std::fprintf(stderr, "the call returned without filling the first output\n");
      std::abort();
    }
  } catch (const own_host::HostError&) {
  }
  own_host::take_printed();
  if (own_host::live_arrays() != arrays || own_host::live_blocks() != blocks) {
    std::fprintf(stderr, "the call left host arrays or blocks behind\n");
    std::abort();
  }
}

void add_egn_fields(mxArray* link, const fixture::LinkShape& shape) {
  fixture::add_exponential_fits(link, shape.spans, shape.signals);
  own_host::set_field(link, "nli_model", own_host::text("egn"));
  std::vector<double> phi(shape.signals);
  for (std::size_t ch = 0; ch < phi.size(); ++ch) phi[ch] = ch % 2 ? 1.0 : 0.68;
  own_host::set_field(link, "format_Phi", own_host::row(phi));
}

void add_converged_solver(mxArray* link, const fixture::LinkShape&) {
  own_host::set_field(link, "solver", own_host::text("converged"));
  own_host::set_field(link, "solver_tol_dB", own_host::scalar(1e-4));
}

void run_input(const std::uint8_t* data, std::size_t size, const std::vector<std::string>& fields,
               void (*complete)(mxArray* link, const fixture::LinkShape& shape)) {
  fixture::LinkShape shape;
  shape.signals = 2;
  shape.pumps = 1;
  shape.span_km = 4.0;
  shape.deltaz = 1000.0;
  shape.pump_W = 0.01;
  own_host::Array link = fixture::small_link(shape);
  // complete may be null, which leaves only the common fields.
  if (complete) complete(link.get(), shape);
  const std::vector<std::size_t> dims =
      size > 0 ? mutate(link.get(), fields, data + 1, size - 1) : std::vector<std::size_t>{1, 1};
  if (dims[0] == 1 && dims[1] == 1) {
    call_entry(link.get(), size > 0 ? data[0] : 1);
  } else {
    own_host::Array many(own_host::struct_array(link.get(), dims));
    // Only reached with size > 0, since an empty input yields 1 x 1, so data[0] exists.
    call_entry(many.get(), data[0]);
  }
}

}  // namespace fuzz
