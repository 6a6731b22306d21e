#include "power_profile/polynomial_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using power_profile::fit_polynomial;

TEST(FitPolynomial, DegreeZeroIsTheMean) {
  const double x[] = {0.0, 100.0, 200.0, 300.0};
  const double y[] = {1.0, 2.0, 4.0, 9.0};
  double p[1];
  fit_polynomial(x, y, 4, 0, p);
  EXPECT_EQ(p[0], 4.0);
}

TEST(FitPolynomial, ReproducesExactPolynomialsHighestPowerFirst) {
  struct Case {
    int deg;
    std::vector<double> coeffs;
  };  // highest power first
  const Case cases[] = {
      {1, {2.0, 1.0}},              // y = 1 + 2x
      {3, {0.25, 0.5, -2.0, 1.0}},  // cubic
      {3, {0.0, 0.0, 2.0, 1.0}},    // a line fitted with spare degrees
  };
  std::vector<double> x;
  for (int i = 0; i < 10; ++i) x.push_back(i);
  for (const Case& k : cases) {
    std::vector<double> y;
    for (double xi : x) {
      double v = 0.0;
      for (double c : k.coeffs) v = v * xi + c;
      y.push_back(v);
    }
    std::vector<double> p(k.deg + 1, -7.0);
    fit_polynomial(x.data(), y.data(), x.size(), k.deg, p.data());
    for (int i = 0; i <= k.deg; ++i) EXPECT_NEAR(p[i], k.coeffs[i], 1e-10) << "deg " << k.deg << " p[" << i << "]";
  }
}

TEST(FitPolynomial, FitsARealisticSpanProfileInMetres) {
  // 80 km, 100 m grid, degree 9 with z unscaled (normal matrix up to ~1e90):
  // signal decay plus a counter-pumped rise near the far end.
  const double L = 80e3;
  std::vector<double> z, y;
  for (int j = 0; j <= 800; ++j) {
    z.push_back(j * 100.0);
    y.push_back(std::exp(-4.6e-5 * z.back()) + 0.3 * std::exp(-5.6e-5 * (L - z.back())));
  }
  double p[10];
  fit_polynomial(z.data(), y.data(), z.size(), 9, p);
  for (std::size_t j = 0; j < z.size(); j += 50) {
    double v = 0.0;
    for (double c : p) v = v * z[j] + c;
    EXPECT_NEAR(v, y[j], 1e-5) << "z = " << z[j];
  }
}

TEST(FitPolynomial, SingleSampleWithHigherDegreeIsNonFinite) {
  const double x[] = {0.0};
  const double y[] = {1.0};
  for (int deg : {1, 9}) {
    std::vector<double> p(deg + 1);
    fit_polynomial(x, y, 1, deg, p.data());
    bool any_non_finite = false;
    for (double v : p) any_non_finite = any_non_finite || !std::isfinite(v);
    EXPECT_TRUE(any_non_finite) << "deg " << deg;
  }
}

}  // namespace
