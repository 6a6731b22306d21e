// Reading the parameter struct: every field a module reads is checked for
// presence, real double type and the element count its use needs before any
// computation, so that a mistake in the struct becomes an error message that
// names the field instead of a read outside an array.
#ifndef LINK_TOOLKIT_FIELD_READER_H
#define LINK_TOOLKIT_FIELD_READER_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "mex.h"

namespace frame {

// Thrown by the glue; the entry guard turns it into the host's error once all
// C++ objects are gone.  An empty id raises the message without identifier.
struct ModuleError {
  std::string id;
  std::string message;
};

// The struct being read and the identifier of the module's input errors.
struct StructView {
  const mxArray* s;
  const char* error_id;
};

[[noreturn]] void fail(const StructView& v, const std::string& message);

// The field, or an error naming it when it is absent.
const mxArray* require_field(const StructView& v, const char* name);

// The field's doubles after checking that it is a real double array with at
// least `needed` elements; `what` says where that count comes from (for
// example "Nspan x Nch_signal").  Null when `needed` is 0 and the field is empty.
const double* read_doubles(const StructView& v, const char* name, std::size_t needed, const char* what);

// First element of a real double field with at least one element.
double read_scalar(const StructView& v, const char* name);

// A count: the first element truncated toward zero, refused when it is not
// finite, negative or larger than `max`.
std::int64_t read_count(const StructView& v, const char* name, std::int64_t max);

// Refuses a field whose column count differs from `expected` (`what` names
// the count, for example "Nch_signal").
void require_columns(const StructView& v, const char* name, std::size_t expected, const char* what);

// What kind of array `a` is, for messages ("a cell array", "complex", ...).
const char* kind_of(const mxArray* a);

// Shortest decimal text that reads back as x.
std::string number_text(double x);

// Sums and products of counts that refuse to wrap around: an error naming `what`
// when a*b does not fit in `limit`.
std::size_t checked_sum(const StructView& v, std::size_t a, std::size_t b, std::size_t limit, const char* what);
std::size_t checked_product(const StructView& v, std::size_t a, std::size_t b, std::size_t limit, const char* what);

}  // namespace frame

#endif
