// The diagnostic printers' formats.
#include "host/matrix_printer.h"

#include <gtest/gtest.h>

#include "own_host.h"

TEST(MatrixPrinter, PrintsRowsWithTabsAndAClosingBlankLine) {
  const double a[] = {1, 2, 3.5, 4, 5, 6};  // 2 x 3, column-major
  own_host::take_printed();
  frame::print_matrix(a, 2, 3);
  EXPECT_EQ(own_host::take_printed(), "(2x3):\n1\t3.5\t5\t\n2\t4\t6\t\n\n");
}

TEST(MatrixPrinter, NamedVariantChecksTheArrayType) {
  own_host::Array m(own_host::matrix(1, 2, {0.25, -1}));
  own_host::Array t(own_host::text("x"));
  own_host::take_printed();
  frame::print_named_array("m", m.get());
  frame::print_named_array("t", t.get());
  EXPECT_EQ(own_host::take_printed(), "m (1 x 2):\n0.25\t-1\t\nt is not a real double array.\n");
}
