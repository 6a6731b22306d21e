// Error-free transformations for double-double arithmetic: exact with
// round-to-nearest and no contraction (the project builds with
// -ffp-contract=off).
#ifndef LINK_TOOLKIT_DOUBLE_DOUBLE_H
#define LINK_TOOLKIT_DOUBLE_DOUBLE_H

#include <cmath>

namespace nli {

inline void two_sum(double a, double b, double& s, double& e) {
  s = a + b;
  const double bb = s - a;
  e = (a - (s - bb)) + (b - bb);
}

inline void quick_two_sum(double a, double b, double& s, double& e) {
  s = a + b;
  e = b - (s - a);
}

inline void two_prod(double a, double b, double& p, double& e) {
  p = a * b;
#ifdef __FMA__
  e = std::fma(a, b, -p);
#else
  constexpr double split = 134217729.0;  // 2^27 + 1 (Dekker)
  const double ta = split * a, tb = split * b;
  const double ah = ta - (ta - a), bh = tb - (tb - b);
  const double al = a - ah, bl = b - bh;
  e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
#endif
}

}  // namespace nli

#endif
