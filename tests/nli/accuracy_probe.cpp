// Reads requests from standard input and prints the toolkit's values, one
// line each, for tests/nli/measure_accuracy.py to compare with mpmath:
//   si X | ss X | hyp Z          -> the special function at X (or Z)
//   K ROUTE B BETA L C0 .. C9    -> the kernel, ROUTE = auto | series | closed
//   X ROUTE A B L C0 .. C9       -> the cross-channel kernel, ROUTE likewise
#include <cstdio>
#include <cstring>

#include "nli/cross_channel_kernel.h"
#include "nli/interference_kernel.h"
#include "nli/special_functions.h"

int main() {
  char what[16];
  while (std::scanf("%15s", what) == 1) {
    if (std::strcmp(what, "K") == 0) {
      char route[16];
      double B, beta, L, c[10];
      if (std::scanf("%15s %lf %lf %lf", route, &B, &beta, &L) != 4) return 1;
      for (double& v : c)
        if (std::scanf("%lf", &v) != 1) return 1;
      const double K = std::strcmp(route, "series") == 0   ? nli::interference_kernel_series(B, beta, L, c)
                       : std::strcmp(route, "closed") == 0 ? nli::interference_kernel_closed_form(B, beta, L, c)
                                                           : nli::interference_kernel(B, beta, L, c);
      std::printf("%.17g\n", K);
      continue;
    }
    if (std::strcmp(what, "X") == 0) {
      char route[16];
      double a, B, L, c[10];
      if (std::scanf("%15s %lf %lf %lf", route, &a, &B, &L) != 4) return 1;
      for (double& v : c)
        if (std::scanf("%lf", &v) != 1) return 1;
      const double X = std::strcmp(route, "series") == 0   ? nli::cross_channel_kernel_series(a, B, L, c)
                       : std::strcmp(route, "closed") == 0 ? nli::cross_channel_kernel_closed_form(a, B, L, c)
                                                           : nli::cross_channel_kernel(a, B, L, c);
      std::printf("%.17g\n", X);
      continue;
    }
    double x;
    if (std::scanf("%lf", &x) != 1) return 1;
    double v = 0.0;
    if (std::strcmp(what, "si") == 0)
      v = nli::sine_integral(x);
    else if (std::strcmp(what, "ss") == 0)
      v = nli::sine_integral_integral(x);
    else if (std::strcmp(what, "hyp") == 0)
      v = nli::hypergeometric_2f3_half(x);
    else
      return 1;
    std::printf("%.17g\n", v);
  }
  return 0;
}
