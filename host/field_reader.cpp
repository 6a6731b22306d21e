#include "host/field_reader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace frame {

const char* kind_of(const mxArray* a) {
  if (a == nullptr) return "empty";
  if (mxIsCell(a)) return "a cell array";
  if (mxIsStruct(a)) return "a struct";
  if (mxIsChar(a)) return "a char array";
  if (mxIsDouble(a) && mxIsComplex(a)) return "complex";
  if (mxIsDouble(a) && mxIsSparse(a)) return "sparse";
  if (mxIsDouble(a)) return "a real double array";
  return "not a double array";
}

std::string number_text(double x) {
  char buf[64];
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, x);
    if (std::strtod(buf, nullptr) == x || std::isnan(x)) break;
  }
  return buf;
}

void fail(const StructView& v, const std::string& message) { throw ModuleError{v.error_id, message}; }

const mxArray* require_field(const StructView& v, const char* name) {
  const mxArray* f = mxGetField(v.s, 0, name);
  if (!f) fail(v, std::string("Field '") + name + "' is missing from the parameter struct.");
  return f;
}

const double* read_doubles(const StructView& v, const char* name, std::size_t needed, const char* what) {
  const mxArray* f = require_field(v, name);
  if (!mxIsDouble(f) || mxIsComplex(f) || mxIsSparse(f))
    fail(v, std::string("Field '") + name + "' must be a real double array; it is " + kind_of(f) + ".");
  std::size_t have = mxGetNumberOfElements(f);
  if (have < needed)
    fail(v, std::string("Field '") + name + "' must have at least " + std::to_string(needed) + " elements (" + what +
                "); it has " + std::to_string(have) + ".");
  return have == 0 ? nullptr : mxGetPr(f);
}

double read_scalar(const StructView& v, const char* name) { return read_doubles(v, name, 1, "a scalar")[0]; }

std::int64_t read_count(const StructView& v, const char* name, std::int64_t max) {
  double x = read_scalar(v, name);
  if (!(x >= 0.0) || !(x < static_cast<double>(max) + 1.0))
    fail(v, std::string("Field '") + name + "' must be a count between 0 and " + std::to_string(max) + "; it is " +
                number_text(x) + ".");
  return static_cast<std::int64_t>(x);
}

void require_columns(const StructView& v, const char* name, std::size_t expected, const char* what) {
  std::size_t have = mxGetN(require_field(v, name));
  if (have != expected)
    fail(v, std::string("Field '") + name + "' must have one column per channel, " + what + " = " +
                std::to_string(expected) + "; it has " + std::to_string(have) + ".");
}

std::size_t checked_sum(const StructView& v, std::size_t a, std::size_t b, std::size_t limit, const char* what) {
  if (a > limit || b > limit - a)
    fail(v, std::string("The link is too large: ") + what + " = " + std::to_string(a) + " + " + std::to_string(b) +
                " exceeds " + std::to_string(limit) + ".");
  return a + b;
}

std::size_t checked_product(const StructView& v, std::size_t a, std::size_t b, std::size_t limit, const char* what) {
  if (a != 0 && b > limit / a)
    fail(v, std::string("The link is too large: ") + what + " = " + std::to_string(a) + " x " + std::to_string(b) +
                " exceeds " + std::to_string(limit) + ".");
  return a * b;
}

}  // namespace frame
