// Diagnostic printers kept in every module for debugging sessions; no
// computation path calls them.
#ifndef LINK_TOOLKIT_MATRIX_PRINTER_H
#define LINK_TOOLKIT_MATRIX_PRINTER_H

#include <cstddef>

#include "mex.h"

namespace frame {

// "(rows x cols):" header, one tab-separated row per line, then a blank line.
void print_matrix(const double* a, std::size_t rows, std::size_t cols);

// Named variant for host arrays: "<name> (rows x cols):", rows, no blank line.
void print_named_array(const char* name, const mxArray* a);

}  // namespace frame

#endif
