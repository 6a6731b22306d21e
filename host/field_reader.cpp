#include "host/field_reader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace host {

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
  require_single_struct(v);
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

std::string shape_text(const mxArray* a) {
  const mwSize ndims = mxGetNumberOfDimensions(a);
  const mwSize* dims = mxGetDimensions(a);
  std::string text = std::to_string(dims[0]);
  for (mwSize d = 1; d < ndims; ++d) text += " x " + std::to_string(dims[d]);
  return text;
}

const double* read_shaped(const StructView& v, const char* name, std::size_t rows, std::size_t cols,
                          const char* what) {
  const std::size_t needed = rows * cols;  // the callers' counts are checked against overflow
  const double* x = read_doubles(v, name, needed, what);
  const mxArray* f = mxGetField(v.s, 0, name);
  const std::size_t have = mxGetNumberOfElements(f);
  const bool two_d = mxGetNumberOfDimensions(f) == 2;
  const bool vector = rows == 1 || cols == 1;
  bool fits;
  if (needed == 0)
    fits = have == 0;
  else if (vector)
    fits = two_d && have == needed && (mxGetM(f) == 1 || mxGetN(f) == 1);
  else
    fits = two_d && mxGetM(f) == rows && mxGetN(f) == cols;
  if (!fits && vector)
    fail(v, std::string("Field '") + name + "' must hold " + std::to_string(needed) + (needed == 1 ? " value (" : " values (") + what +
                ") as a row or a column; it is " + shape_text(f) + ".");
  if (!fits)
    fail(v, std::string("Field '") + name + "' must be " + what + ", " + std::to_string(rows) + " x " +
                std::to_string(cols) + "; it is " + shape_text(f) + ".");
  return x;
}

double read_scalar(const StructView& v, const char* name) {
  const double* x = read_doubles(v, name, 1, "a scalar");
  const mxArray* f = mxGetField(v.s, 0, name);
  if (mxGetNumberOfElements(f) != 1)
    fail(v, std::string("Field '") + name + "' must be a scalar; it is " + shape_text(f) + ".");
  return x[0];
}

bool obeys(const ValueRule& rule, double x) {
  switch (rule.kind) {
    case ValueRule::finite:
      return std::isfinite(x);
    case ValueRule::non_negative:
      return std::isfinite(x) && x >= 0.0;
    case ValueRule::positive:
      return std::isfinite(x) && x > 0.0;
    case ValueRule::sign:
      return x == 1.0 || x == -1.0;
  }
  return false;
}

std::string rule_text(const ValueRule& rule) {
  switch (rule.kind) {
    case ValueRule::finite:
      return std::string("finite ") + rule.noun;
    case ValueRule::non_negative:
      return std::string("non-negative, finite ") + rule.noun;
    case ValueRule::positive:
      return std::string("positive, finite ") + rule.noun;
    case ValueRule::sign:
      return std::string("+1 or -1 ") + rule.noun;
  }
  return rule.noun;
}

void require_values(const StructView& v, const char* name, const double* x, std::size_t rows, std::size_t cols,
                    const ValueRule& rule) {
  const std::size_t n = rows * cols;
  for (std::size_t i = 0; i < n; ++i) {
    if (obeys(rule, x[i])) continue;
    const std::string at = rows == 1 || cols == 1
                               ? std::to_string(i + 1)
                               : std::to_string(i % rows + 1) + ", " + std::to_string(i / rows + 1);
    fail(v, std::string("Field '") + name + "' must hold " + rule_text(rule) + "; " + name + "(" + at + ") is " +
                number_text(x[i]) + ".");
  }
}

void require_single_struct(const StructView& v) {
  if (mxGetNumberOfElements(v.s) != 1)
    fail(v, "The parameter struct must be a single struct (1 x 1); it is a " + shape_text(v.s) +
                " struct array.");
}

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

}  // namespace host
