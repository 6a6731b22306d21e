#include "power_profile/polynomial_fit.h"

#include <cmath>

#include "parallel/thread_pool.h"

namespace power_profile {

PolynomialBasis::PolynomialBasis(const double* x, std::size_t n, int deg) {
  parallel::ThreadPool inline_pool(1);
  *this = PolynomialBasis(x, n, deg, inline_pool);
}

PolynomialBasis::PolynomialBasis(const double* x, std::size_t n, int deg, parallel::ThreadPool& pool)
    : n_(n), m_(deg < 0 ? 0 : static_cast<std::size_t>(deg) + 1) {
  const std::size_t m = m_;
  const std::size_t parts = pool.size();
  // Vandermonde matrix, highest power first, one sample's row contiguous;
  // each thread a run of samples.
  Vt_.resize(m * n);
  pool.run(parts, [&](std::size_t part, std::size_t) {
    for (std::size_t i = n * part / parts; i < n * (part + 1) / parts; ++i)
      for (std::size_t col = 0; col < m; ++col)
        Vt_[col + i * m] = std::pow(x[i], static_cast<double>(deg - static_cast<int>(col)));
  });

  // Normal matrix; every element, both triangles, summed in sample order;
  // each thread a run of columns.
  A_.assign(m * m, 0.0);
  pool.run(m, [&](std::size_t c, std::size_t) {
    for (std::size_t i = 0; i < n; ++i) {
      const double* v = Vt_.data() + i * m;
      for (std::size_t r = 0; r < m; ++r) A_[r + c * m] = A_[r + c * m] + v[r] * v[c];
    }
  });

  // Forward elimination, no row exchanges; each factor is taken before its
  // row changes.
  factors_.assign(m * m, 0.0);
  for (std::size_t q = 0; q + 1 < m; ++q) {
    for (std::size_t r = q + 1; r < m; ++r) {
      const double factor = A_[r + q * m] / A_[q + q * m];
      factors_[r + q * m] = factor;
      for (std::size_t col = q; col < m; ++col) A_[r + col * m] = A_[r + col * m] - A_[q + col * m] * factor;
    }
  }
}

template <class T>
void PolynomialBasis::solve(const T* y, T* b, T* p) const {
  const std::size_t m = m_;
  for (std::size_t r = 0; r < m; ++r) b[r] = T{} + 0.0;
  for (std::size_t i = 0; i < n_; ++i) {
    const double* v = Vt_.data() + i * m;
    for (std::size_t r = 0; r < m; ++r) b[r] = b[r] + v[r] * y[i];
  }
  // The right-hand side's part of the elimination, in the same order.
  for (std::size_t q = 0; q + 1 < m; ++q)
    for (std::size_t r = q + 1; r < m; ++r) b[r] = b[r] - factors_[r + q * m] * b[q];
  // Back substitution.
  for (std::size_t i = m; i-- > 0;) {
    T s = b[i];
    for (std::size_t col = i + 1; col < m; ++col) s = s - A_[i + col * m] * p[col];
    p[i] = s / A_[i + i * m];
  }
}

void PolynomialBasis::fit(const double* y, double* p) const {
  std::vector<double> b(m_);
  solve(y, b.data(), p);
}

void PolynomialBasis::fit_lanes(const Lanes* y, Lanes* p) const {
  std::vector<Lanes> b(m_);
  solve(y, b.data(), p);
}

double PolynomialBasis::stored_doubles(double n, double deg) {
  const double m = deg + 1.0;
  return m * n + 2.0 * m * m + 2.0 * m * static_cast<double>(kLanes);
}

void fit_polynomial(const double* x, const double* y, std::size_t n, int deg, double* p) {
  if (deg < 0) return;
  PolynomialBasis(x, n, deg).fit(y, p);
}

}  // namespace power_profile
