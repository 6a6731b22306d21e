#include "host/option_reader.h"

#include <cmath>
#include <string>
#include <vector>

namespace host {

namespace {

// 'a', 'b' or 'c'
std::string choice_list(std::initializer_list<const char*> choices) {
  std::string list;
  std::size_t k = 0;
  for (const char* c : choices) {
    if (k > 0) list += k + 1 == choices.size() ? " or " : ", ";
    list += std::string("'") + c + "'";
    ++k;
  }
  return list;
}

}  // namespace

std::size_t read_choice(const StructView& v, const char* name, std::initializer_list<const char*> choices,
                        std::size_t fallback) {
  const mxArray* f = mxGetField(v.s, 0, name);
  if (f == nullptr || mxGetNumberOfElements(f) == 0) return fallback;
  if (!mxIsChar(f))
    fail(v, std::string("Field '") + name + "' must be a char array, " + choice_list(choices) + "; it is " +
                kind_of(f) + ".");
  // Longer than any choice (a few characters to show) is refused whole.
  std::vector<char> text(64, '\0');
  const bool truncated = mxGetString(f, text.data(), text.size()) != 0;
  const std::string given(text.data());
  std::size_t k = 0;
  for (const char* c : choices) {
    if (!truncated && given == c) return k;
    ++k;
  }
  fail(v, std::string("Field '") + name + "' must be " + choice_list(choices) + "; it is '" + given +
              (truncated ? "...'." : "'."));
}

double read_optional_positive(const StructView& v, const char* name, const char* noun, double fallback) {
  const mxArray* f = mxGetField(v.s, 0, name);
  if (f == nullptr || mxGetNumberOfElements(f) == 0) return fallback;
  const double x = read_scalar(v, name);
  if (!(x > 0.0 && std::isfinite(x)))
    fail(v, std::string("Field '") + name + "' must be a positive, finite " + noun + "; it is " + number_text(x) + ".");
  return x;
}

}  // namespace host
