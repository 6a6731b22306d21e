// Optional fields that choose how a module works rather than describe the
// link: a choice among a few named options, and a positive number with a
// default. Left out or empty, each gives its default.
#ifndef LINK_TOOLKIT_OPTION_READER_H
#define LINK_TOOLKIT_OPTION_READER_H

#include <cstddef>
#include <initializer_list>

#include "host/field_reader.h"

namespace host {

// The index in `choices` of the char array in field `name`; `fallback` when
// the field is absent or empty. Anything else is refused with the choices
// listed.
std::size_t read_choice(const StructView& v, const char* name, std::initializer_list<const char*> choices,
                        std::size_t fallback);

// A positive, finite scalar (`noun` says what it is, e.g. "tolerance in
// dB"); `fallback` when the field is absent or empty.
double read_optional_positive(const StructView& v, const char* name, const char* noun, double fallback);

}  // namespace host

#endif
