// Unweighted least-squares polynomial fit of a sampled profile.
#pragma once

#include <cstddef>
#include <vector>

#include "simd/lanes.h"

namespace parallel {
class ThreadPool;
}

namespace power_profile {

using simd::Lanes;
using simd::kLanes;

// Fits a polynomial of degree deg to the n points (x_i, y_i) through the
// normal equations, solved by Gaussian elimination without pivoting, and
// writes its deg+1 coefficients to p, highest power first (p[deg] is the
// constant term). x is used as given, without centring or scaling. Fewer
// distinct samples than coefficients give non-finite coefficients; nothing
// is checked.
void fit_polynomial(const double* x, const double* y, std::size_t n, int deg, double* p);

// The part of fit_polynomial that depends on the abscissae only, built once
// for all the profiles sampled on the same x: the Vandermonde matrix, the
// normal matrix after elimination and the elimination factors. The normal
// matrix is the same for every y, so eliminating it once and replaying the
// factors on each right-hand side performs exactly the operations of
// fit_polynomial: the coefficients are bit-identical.
class PolynomialBasis {
 public:
  PolynomialBasis(const double* x, std::size_t n, int deg);
  // The same, its powers and sums shared out among the threads of `pool`
  // (each entry is computed as above, whichever thread takes it).
  PolynomialBasis(const double* x, std::size_t n, int deg, parallel::ThreadPool& pool);

  std::size_t terms() const { return m_; }

  // Coefficients of the fit to y (n values), as fit_polynomial writes them.
  void fit(const double* y, double* p) const;

  // kLanes fits at once: y[i] holds sample i of every lane's profile and
  // p[k] receives coefficient k of every lane.
  void fit_lanes(const Lanes* y, Lanes* p) const;

  // Doubles this object holds for n samples and degree deg.
  static double stored_doubles(double n, double deg);

 private:
  template <class T>
  void solve(const T* y, T* b, T* p) const;

  std::size_t n_ = 0, m_ = 0;
  std::vector<double> Vt_;       // m x n: Vt_[r + i*m] = x_i^(deg - r)
  std::vector<double> A_;        // eliminated normal matrix, m x m column-major
  std::vector<double> factors_;  // factor of row r at pivot q: factors_[r + q*m]
};

}  // namespace power_profile
