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

namespace host {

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

// The field's doubles after checking that it is a real double array of
// exactly rows x cols (`what` names the counts, for example
// "Nspan x Nch_signal").  A vector (rows or cols is 1) may be given as a row
// or a column, which hold the same elements in the same order; an expected
// size of 0 takes any empty array.  Null when the field is empty.
const double* read_shaped(const StructView& v, const char* name, std::size_t rows, std::size_t cols, const char* what);

// The one element of a real double field that must hold exactly one.
double read_scalar(const StructView& v, const char* name);

// What a field's values may be.  Every value a module reads is checked for
// it, so that a NaN or an impossible value is refused with the field and the
// element named instead of turning into a plausible-looking wrong result.
struct ValueRule {
  enum Kind { finite, non_negative, positive, sign } kind;
  const char* noun;  // what the values are, e.g. "span lengths in km"
};
inline ValueRule finite(const char* noun) { return {ValueRule::finite, noun}; }
inline ValueRule non_negative(const char* noun) { return {ValueRule::non_negative, noun}; }
inline ValueRule positive(const char* noun) { return {ValueRule::positive, noun}; }
inline ValueRule sign(const char* noun) { return {ValueRule::sign, noun}; }

// Whether x obeys the rule, and the rule in words ("positive, finite
// frequencies in Hz").
bool obeys(const ValueRule& rule, double x);
std::string rule_text(const ValueRule& rule);

// Refuses the first element of the rows x cols values x that breaks `rule`,
// naming it as name(i) for a vector and name(r, c) for a matrix.
void require_values(const StructView& v, const char* name, const double* x, std::size_t rows, std::size_t cols,
                    const ValueRule& rule);

// "2 x 3" or "2 x 3 x 10": the size of a host array as a message gives it.
std::string shape_text(const mxArray* a);

// Refuses a parameter struct that is not a single struct (an empty or larger
// struct array has no element 1 to read the fields of).
void require_single_struct(const StructView& v);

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

}  // namespace host

#endif
