// Python values to arrays of our own host and back.  The conversion knows
// nothing of any module: every key of a dict becomes a field, so fields that
// a module starts to read need no change here.
//   str                        -> char row
//   number, NumPy scalar       -> 1x1 double (complex when complex)
//   NumPy array, nested list   -> double array of the same shape; 1-D -> 1 x n
//   None                       -> 0x0 double ([] in Octave)
//   dict                       -> 1x1 struct
//   list or tuple holding a NumPy array, str, dict, list of differing
//   lengths or another such list -> cell row
// and back: a char array -> str, a struct -> dict, a cell -> list, a double
// array -> NumPy array of the host's shape (at least 2-D), except that a 1x1
// struct field becomes a float.
#ifndef RAMANLINK_ARRAY_CONVERSION_H
#define RAMANLINK_ARRAY_CONVERSION_H

#include <pybind11/pybind11.h>

#include <string>

#include "own_host.h"

namespace ramanlink {

// `where` names the value in error messages (a field name).
own_host::Array to_host(pybind11::handle value, const std::string& where);

// Converts a host array; scalars_as_float turns a 1x1 real double into a float.
pybind11::object to_python(const mxArray* a, bool scalars_as_float);

}  // namespace ramanlink

#endif
