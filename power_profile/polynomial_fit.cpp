#include "power_profile/polynomial_fit.h"

#include <cmath>
#include <vector>

namespace power_profile {

void fit_polynomial(const double* x, const double* y, std::size_t n, int deg, double* p) {
  if (deg < 0) return;
  const std::size_t m = static_cast<std::size_t>(deg) + 1;

  // Vandermonde matrix, n×m column-major, highest power first.
  std::vector<double> V(n * m);
  for (std::size_t col = 0; col < m; ++col) {
    const double power = static_cast<double>(deg - static_cast<int>(col));
    for (std::size_t i = 0; i < n; ++i) V[i + col * n] = std::pow(x[i], power);
  }

  // Normal equations A·p = b; both triangles are summed, in sample order.
  std::vector<double> A(m * m);
  std::vector<double> b(m);
  for (std::size_t r = 0; r < m; ++r) {
    for (std::size_t c = 0; c < m; ++c) {
      double s = 0.0;
      for (std::size_t i = 0; i < n; ++i) s = s + V[i + r * n] * V[i + c * n];
      A[r + c * m] = s;
    }
    double s = 0.0;
    for (std::size_t i = 0; i < n; ++i) s = s + V[i + r * n] * y[i];
    b[r] = s;
  }

  // Forward elimination, no row exchanges.
  for (std::size_t q = 0; q + 1 < m; ++q) {
    for (std::size_t r = q + 1; r < m; ++r) {
      const double factor = A[r + q * m] / A[q + q * m];
      for (std::size_t col = q; col < m; ++col) {
        A[r + col * m] = A[r + col * m] - A[q + col * m] * factor;
      }
      b[r] = b[r] - factor * b[q];
    }
  }

  // Back substitution.
  for (std::size_t i = m; i-- > 0;) {
    double s = b[i];
    for (std::size_t col = i + 1; col < m; ++col) s = s - A[i + col * m] * p[col];
    p[i] = s / A[i + i * m];
  }
}

}  // namespace power_profile
