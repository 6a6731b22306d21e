// Unweighted least-squares polynomial fit of a sampled profile.
#pragma once

#include <cstddef>

namespace power_profile {

// Fits a polynomial of degree deg to the n points (x_i, y_i) through the
// normal equations, solved by Gaussian elimination without pivoting, and
// writes its deg+1 coefficients to p, highest power first (p[deg] is the
// constant term). x is used as given, without centring or scaling. Fewer
// distinct samples than coefficients give non-finite coefficients; nothing
// is checked.
void fit_polynomial(const double* x, const double* y, std::size_t n, int deg, double* p);

}  // namespace power_profile
