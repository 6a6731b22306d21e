#include "nli/interference_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Span fixtures, coefficients for z in km (the same doubles as in
// tests/nli/reference_values.py).
// Degree-9 Taylor polynomial of a 0.2 dB/km decay: (−α)^m/m!, α = ln(10)/50.
const double kTaylor[10] = {1.0,
                            -0.04605170185988092,
                            0.0010603796220956798,
                            -1.6277428738347813e-05,
                            1.8740082382596278e-07,
                            -1.726025373425861e-09,
                            1.3247734316599565e-11,
                            -8.715438729527948e-14,
                            5.0170098243785045e-16,
                            -2.5671315628930273e-18};
// The toolkit's own degree-9 fit of an 80 km span with 0.2 dB/km loss and a
// counter-propagating Raman pump that lifts the power back to the launch level.
const double kRamanFit[10] = {0.99999928095020829,     -0.045024786432270911,   0.0010659451632939628,
                              -1.5752998005385138e-05, 1.864327016522391e-07,   -1.4970307780717836e-09,
                              9.3253900443711875e-12,  -1.0842548219469967e-14, -1.8891690455834235e-16,
                              1.7088988203761896e-18};
// The same fitting of a 100 km span with 0.25 dB/km loss and a co-propagating
// Raman pump that doubles the power along it: its monomial coefficients
// cancel strongly, the hard case for the profile autocorrelation.
const double kCoPumpedFit[10] = {1.0002518787921457,      -0.011867371088730243,   -0.0019602170592472479,
                                 0.00011018430771057284,  -3.0849886819952087e-06, 5.4623253359876721e-08,
                                 -6.3486970590936259e-10, 4.6923297416662065e-12,  -1.9961456313932783e-14,
                                 3.7128427522719605e-17};
const double kConstant[10] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};

constexpr double kB = 0.064;  // THz
constexpr double kL = 80.0;   // km

// β (ps²/km) that gives x = π²·B²·L·β for the fixtures' B.
double beta_for(double x, double L = kL) { return x / (9.869604401089358 * kB * kB * L); }

double relative_error(double value, double reference) { return std::fabs(value - reference) / std::fabs(reference); }

TEST(InterferenceKernel, ReproducesTheStatedValues) {
  // Constant profile at x ≈ 67.92 and x ≈ 0.00987, and the Taylor profile;
  // each to half a unit of the last digit given.
  EXPECT_NEAR(nli::interference_kernel(0.064, 21.0, 80.0, kConstant), 4.613801050043e30, 0.5e18);
  EXPECT_NEAR(nli::interference_kernel(0.01, 2.0, 5.0, kConstant), 2.49999774516e27, 0.5e16);
  EXPECT_NEAR(nli::interference_kernel(0.064, 21.0, 80.0, kTaylor), 4.76935732e29, 0.5e21);
}

struct KernelReference {
  const double* c;
  double L;
  double beta;
  double K;
};

TEST(InterferenceKernel, MatchesTheDefinitionFromTinyToLargeX) {
  // K from the defining frequency integral, 1e30/(π²β)·∫_0^κ |G(w)|²·ln(κ/w) dw
  // with G(w) = ∫_0^L p(z)e^(iwz) dz exact, by mpmath quadrature at
  // mp.dps = 30 (kernel_frequency_domain() in tests/nli/reference_values.py).
  // B = 0.064; β sets x = 1e-6, 1e-2, 0.5, 3, 9, 11, 30, 67.92, 300, 1e3,
  // 1e4 and 1e5 on the 80 km spans, and x = 1e-4 to 2e3 on the 100 km one.
  // The contract is 1e-10; the core measures at most 1e-15 on the 80 km
  // spans and 7e-14 on the 100 km one, so 1e-12 leaves room for other
  // compilers only.
  const KernelReference table[] = {
      {kTaylor, 80.0, 3.0920771375225156e-07, 1.7156587895686623359e+30},
      {kTaylor, 80.0, 0.0030920771375225154, 1.7156581655037897574e+30},
      {kTaylor, 80.0, 0.15460385687612577, 1.7141004278120030042e+30},
      {kTaylor, 80.0, 0.9276231412567547, 1.6618197088988321819e+30},
      {kTaylor, 80.0, 2.782869423770264, 1.3711485085656363775e+30},
      {kTaylor, 80.0, 3.401284851274767, 1.278502047228988786e+30},
      {kTaylor, 80.0, 9.276231412567547, 7.9222747887050231874e+29},
      {kTaylor, 80.0, 21.001387918052927, 4.7691468815767788364e+29},
      {kTaylor, 80.0, 92.76231412567547, 1.6220126952267362292e+29},
      {kTaylor, 80.0, 309.20771375225155, 6.2027620863413379506e+28},
      {kTaylor, 80.0, 3092.0771375225154, 8.7686159942711419098e+27},
      {kTaylor, 80.0, 30920.771375225155, 1.1336603502595916232e+27},
      {kRamanFit, 80.0, 3.0920771375225156e-07, 5.9107215628374721477e+30},
      {kRamanFit, 80.0, 0.0030920771375225154, 5.9107138980048569013e+30},
      {kRamanFit, 80.0, 0.15460385687612577, 5.8916340395233079681e+30},
      {kRamanFit, 80.0, 0.9276231412567547, 5.3090068742941153971e+30},
      {kRamanFit, 80.0, 2.782869423770264, 3.5090011566097155883e+30},
      {kRamanFit, 80.0, 3.401284851274767, 3.1932609294164140132e+30},
      {kRamanFit, 80.0, 9.276231412567547, 1.8188381635892171168e+30},
      {kRamanFit, 80.0, 21.001387918052927, 1.057906442964320443e+30},
      {kRamanFit, 80.0, 92.76231412567547, 3.4822984618239378715e+29},
      {kRamanFit, 80.0, 309.20771375225155, 1.3127138910313941058e+29},
      {kRamanFit, 80.0, 3092.0771375225154, 1.8272034467061289213e+28},
      {kRamanFit, 80.0, 30920.771375225155, 2.3421240787777372572e+27},
      {kCoPumpedFit, 100.0, 2.4736617100180124e-05, 2.5555310388513381206e+30},
      {kCoPumpedFit, 100.0, 0.4947323420036025, 2.52145610461084031e+30},
      {kCoPumpedFit, 100.0, 1.7315631970126086, 2.2410349389440759504e+30},
      {kCoPumpedFit, 100.0, 2.226295539016211, 2.1110271733323587209e+30},
      {kCoPumpedFit, 100.0, 12.368308550090063, 9.5066790926139360027e+29},
      {kCoPumpedFit, 100.0, 494.73234200360247, 5.8364834404685600369e+28},
  };
  for (const KernelReference& r : table) {
    SCOPED_TRACE(r.beta);
    EXPECT_LT(relative_error(nli::interference_kernel(kB, r.beta, r.L, r.c), r.K), 1e-12);
  }
}

TEST(InterferenceKernel, SeriesAndClosedFormAgreeAroundTheSwitch) {
  const double limit = nli::kInterferenceSeriesLimit;
  // Both are accurate from x = 3 (closed form) to x = 10 (series).
  const double xs[] = {3.0, 5.0, 0.9 * limit, limit, 1.1 * limit, 10.0};
  const struct {
    const double* c;
    double L;
  } spans[] = {{kTaylor, kL}, {kRamanFit, kL}, {kCoPumpedFit, 100.0}};
  for (const auto& span : spans) {
    for (double x : xs) {
      SCOPED_TRACE(x);
      const double beta = beta_for(x, span.L);
      const double series = nli::interference_kernel_series(kB, beta, span.L, span.c);
      const double closed = nli::interference_kernel_closed_form(kB, beta, span.L, span.c);
      EXPECT_LT(relative_error(series, closed), 1e-12);
      const double chosen = nli::interference_kernel(kB, beta, span.L, span.c);
      EXPECT_EQ(chosen, x <= limit ? series : closed);
    }
  }
}

TEST(InterferenceKernel, ScalesWithTheSquareOfTheProfileAndIgnoresTheSignOfBeta) {
  for (double x : {1e-3, 2.0, 50.0, 3e4}) {
    SCOPED_TRACE(x);
    const double beta = beta_for(x);
    const double K = nli::interference_kernel(kB, beta, kL, kRamanFit);
    double scaled[10], negated[10];
    for (int m = 0; m < 10; ++m) {
      scaled[m] = 3.0 * kRamanFit[m];
      negated[m] = -kRamanFit[m];
    }
    EXPECT_LT(relative_error(nli::interference_kernel(kB, beta, kL, scaled), 9.0 * K), 1e-13);
    EXPECT_EQ(nli::interference_kernel(kB, beta, kL, negated), K);
    EXPECT_EQ(nli::interference_kernel(kB, -beta, kL, kRamanFit), K);
  }
}

TEST(InterferenceKernel, VanishesExactlyForZeroLengthOrBandwidth) {
  for (double beta : {0.0, 1e-9, 21.0, -21.0, 1e6}) {
    for (const double* c : {kConstant, kTaylor, kRamanFit}) {
      EXPECT_EQ(nli::interference_kernel(kB, beta, 0.0, c), 0.0);
      EXPECT_EQ(nli::interference_kernel(0.0, beta, kL, c), 0.0);
    }
  }
}

TEST(InterferenceKernel, ZeroDispersionGivesTheSquaredProfileIntegral) {
  // p(z) = 1 − z/128 on 64 km: ∫p = 64 − 64²/256 = 48, so K = 1e30·B²·48².
  const double c[10] = {1.0, -1.0 / 128, 0, 0, 0, 0, 0, 0, 0, 0};
  const double expected = 1e30 * kB * kB * 2304.0;
  EXPECT_LT(relative_error(nli::interference_kernel(kB, 0.0, 64.0, c), expected), 4e-15);
  // and K approaches it continuously as β falls.
  EXPECT_LT(relative_error(nli::interference_kernel(kB, 1e-12, 64.0, c), expected), 4e-15);
}

TEST(InterferenceKernel, NeverNegativeEvenForAProfileWithZeroMean) {
  // p(z) = 1 − 2z/L has ∫p = 0: K → 0 as x → 0, where every term of the
  // evaluation cancels; rounding must not take it below zero.
  const double c[10] = {1.0, -2.0 / 64, 0, 0, 0, 0, 0, 0, 0, 0};
  for (double x = 1e-9; x < 2e5; x *= 3.7) {
    const double beta = beta_for(x, 64.0);
    SCOPED_TRACE(x);
    EXPECT_GE(nli::interference_kernel(kB, beta, 64.0, c), 0.0);
    EXPECT_GE(nli::interference_kernel(kB, beta, kL, kRamanFit), 0.0);
  }
  EXPECT_EQ(nli::interference_kernel(kB, 0.0, 64.0, c), 0.0);
}

// Six elements of mixed kinds: series and closed-form regime, zero length,
// another span length and bandwidth, and a NaN that must stay in its element.
struct Batch {
  std::vector<double> B{0.064, 0.032, 0.064, 0.064, 0.05, 0.064};
  std::vector<double> beta{21.0, 0.5, -18.0, 21.0, kNaN, 1e3};
  std::vector<double> L{80.0, 80.0, 60.0, 0.0, 80.0, 100.0};
  std::vector<double> coeff;  // planes × 6

  explicit Batch(int planes) : coeff(static_cast<std::size_t>(planes) * 6, kNaN) {
    const double* fixture[6] = {kTaylor, kRamanFit, kRamanFit, kTaylor, kTaylor, kConstant};
    for (std::size_t k = 0; k < 6; ++k)
      for (std::size_t m = 0; m < 10; ++m) coeff[k + m * 6] = fixture[k][m] * (1.0 + 0.01 * k);
  }
};

TEST(ProfileInterferenceIntegral, EachElementEqualsItsOwnSingleCall) {
  const Batch in(10);
  std::vector<double> K(6, -1.0);
  nli::profile_interference_integral(2, 3, in.B.data(), in.beta.data(), in.L.data(), in.coeff.data(), K.data());
  for (std::size_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    double c[10];
    for (std::size_t m = 0; m < 10; ++m) c[m] = in.coeff[k + m * 6];
    const double single = nli::interference_kernel(in.B[k], in.beta[k], in.L[k], c);
    if (std::isnan(single)) {
      EXPECT_EQ(k, 4u);
      EXPECT_TRUE(std::isnan(K[k]));
    } else {
      EXPECT_EQ(K[k], single);
    }
  }
  EXPECT_EQ(K[3], 0.0);
}

TEST(ProfileInterferenceIntegral, ReadsOnlyTheFirstTenPlanes) {
  const Batch ten(10), twelve(12);  // planes 10 and 11 hold NaN
  std::vector<double> K10(6), K12(6);
  nli::profile_interference_integral(3, 2, ten.B.data(), ten.beta.data(), ten.L.data(), ten.coeff.data(), K10.data());
  nli::profile_interference_integral(3, 2, twelve.B.data(), twelve.beta.data(), twelve.L.data(), twelve.coeff.data(),
                                     K12.data());
  for (std::size_t k = 0; k < 6; ++k) {
    if (k == 4) continue;  // the NaN element
    EXPECT_EQ(K12[k], K10[k]);
  }
}

TEST(ProfileInterferenceIntegral, EmptyShapeWritesNothing) {
  double K = -1.0;
  nli::profile_interference_integral(0, 3, nullptr, nullptr, nullptr, nullptr, &K);
  nli::profile_interference_integral(4, 0, nullptr, nullptr, nullptr, nullptr, &K);
  EXPECT_EQ(K, -1.0);
}

}  // namespace
