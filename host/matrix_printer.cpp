#include "host/matrix_printer.h"

namespace frame {

namespace {
void print_rows(const double* a, std::size_t rows, std::size_t cols) {
  for (std::size_t i = 0; i < rows; ++i) {
    for (std::size_t j = 0; j < cols; ++j) mexPrintf("%g\t", a[i + j * rows]);
    mexPrintf("\n");
  }
}
}  // namespace

void print_matrix(const double* a, std::size_t rows, std::size_t cols) {
  mexPrintf("(%lux%lu):\n", static_cast<unsigned long>(rows), static_cast<unsigned long>(cols));
  print_rows(a, rows, cols);
  mexPrintf("\n");
}

void print_named_array(const char* name, const mxArray* a) {
  if (!mxIsDouble(a) || mxIsComplex(a)) {
    mexPrintf("%s is not a real double array.\n", name);
    return;
  }
  std::size_t rows = mxGetM(a), cols = mxGetN(a);
  mexPrintf("%s (%lu x %lu):\n", name, static_cast<unsigned long>(rows), static_cast<unsigned long>(cols));
  print_rows(mxGetPr(a), rows, cols);
}

}  // namespace frame
