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

TEST(FitPolynomial, MatchesTheExactLeastSquaresFit) {
  // Samples off any parabola; fit_reference.py solves their normal equations
  // in rational arithmetic: the exact least-squares coefficients.  Formed and
  // solved in doubles they lose 2.2e-13 on the leading coefficient; a
  // weighted fit or one that drops a sample is off by far more.
  const double x[] = {0.0, 100.0, 200.0, 300.0, 400.0, 500.0};
  const double y[] = {1.0, 0.97, 0.96, 0.90, 0.88, 0.86};
  const double exact[] = {1.7857142857142873003e-8, -3.0321428571428569811e-4, 1.0024999999999999864};
  double p[3];
  fit_polynomial(x, y, 6, 2, p);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], exact[i], 1e-12 * std::fabs(exact[i])) << "p[" << i << "]";
}

TEST(FitPolynomial, FollowsTheNormalEquationsWithoutPivoting) {
  // Degree 9 through 17 samples of a span profile, on a metre grid and on a
  // grid below 1.  Both fits are badly conditioned, so the coefficients
  // depend on the exact sequence of operations: fit_reference.py carries out
  // the normal equations and the elimination without row exchanges in
  // 53-bit arithmetic rounded as doubles are.  The exact least-squares fit,
  // a Cholesky solution and (on the second grid) partial pivoting differ
  // from these by more than 10% in some coefficient.
  const double y[] = {1.2385088638568902, 1.2302458194656891, 1.2221695545832094, 1.2142791827706727,
                      1.2065738467403617, 1.1990527182854256, 1.1917149982144246, 1.1845599162906089,
                      1.1775867311759372, 1.1707947303798367, 1.1641832302127098, 1.1577515757441859,
                      1.1514991407661328, 1.1454253277604243, 1.1395295678714776, 1.1338113208835643,
                      1.128270075202904};
  struct Case {
    double spacing;
    double expected[10];  // highest power first
  };
  const Case cases[] = {
      {256.0,
       {3.4420727391025350492e-39, -6.4680423474010298267e-35, 5.0877856513587481399e-31, -2.1477938579709398497e-27,
        4.8205505677862449594e-24, 2.7620011250706051191e-19, -9.2348253044874946991e-15, 1.4319789677882516122e-9,
        -3.2643503153975751458e-5, 1.2385088638540635575}},
      {0.0625,
       {1.1170164668806538797e-6, -5.1245111024903258339e-6, 9.8412087017478792862e-6, -1.0142669726995253525e-5,
        5.5577164136455080239e-6, 7.7743420235405424575e-5, -6.3461236267275250838e-4, 2.402462045004053956e-2,
        -1.3370778891868467797e-1, 1.2385088638540635575}},
  };
  for (const Case& c : cases) {
    std::vector<double> x;
    for (int j = 0; j < 17; ++j) x.push_back(j * c.spacing);
    double p[10];
    fit_polynomial(x.data(), y, 17, 9, p);
    for (int i = 0; i < 10; ++i)
      EXPECT_NEAR(p[i], c.expected[i], 1e-14 * std::fabs(c.expected[i]))
          << "spacing " << c.spacing << ", p[" << i << "]";
  }
}

}  // namespace
