// Checks of the numerical GN evaluator on its own, against closed forms and an
// mpmath reference (tests/nli/gn_reference.py); nothing here uses the
// toolkit's closed-form interference code.
#include "tests/nli/gn_integral.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

const double kPi = 3.141592653589793;

// e^(−a·z) + r·e^(−b·(L−z)) and its exact link function.
struct TwoExponentials {
  double L, a, b, r;
  double operator()(double z) const { return std::exp(-a * z) + r * std::exp(-b * (L - z)); }
  std::complex<double> link(double k) const {
    const std::complex<double> i(0.0, 1.0);
    return (std::exp((-a + i * k) * L) - 1.0) / (-a + i * k) +
           r * std::exp(-b * L) * (std::exp((b + i * k) * L) - 1.0) / (b + i * k);
  }
};

const double kDecay = std::log(10.0) / 50.0 / 1000.0;  // 0.2 dB/km, power, 1/m
const double kRise = 0.27 * std::log(10.0) / 10.0 / 1000.0;

TEST(GnIntegral, PhaseMismatchMatchesTheExpansionOfBeta) {
  // Against β(ω1) + β(ω2) − β(ω3) − β(ω) in long double, at frequencies
  // close enough to f_ref for the direct difference to keep 9 digits.
  const gn::Span span{80e3, 193.4e12, -21.7e-27, 0.14e-39, 0.05e-51};
  auto beta = [&](long double f) {
    const long double w = 2.0L * 3.14159265358979323846L * (f - static_cast<long double>(span.f_ref));
    return span.beta2 * w * w / 2.0L + span.beta3 * w * w * w / 6.0L + span.beta4 * w * w * w * w / 24.0L;
  };
  const double cases[][3] = {
      {193.55e12, 193.33e12, 193.3e12}, {193.0e12, 193.9e12, 193.42e12}, {194.1e12, 193.2e12, 192.9e12}};
  for (const auto& c : cases) {
    const long double f1 = c[0], f2 = c[1], f = c[2];
    const long double direct = beta(f1) + beta(f2) - beta(f1 + f2 - f) - beta(f);
    EXPECT_NEAR(gn::phase_mismatch(span, c[0], c[1], c[2]), static_cast<double>(direct),
                1e-9 * std::fabs(static_cast<double>(direct)));
  }
}

TEST(GnIntegral, LinkFunctionMatchesTheExponentialClosedForm) {
  // A decaying start and a counter-pumped-like rising end: the direct z
  // quadrature and the interpolated table, from κ = 0 to past 150 cycles of
  // e^{iκL}, against the exact link function.
  const TwoExponentials p{80e3, kDecay, kRise, 0.3};
  const double kappa_max = 0.012;
  const gn::LinkFunction lf([&](double z) { return p(z); }, p.L, kappa_max);
  double worst_direct = 0.0, worst_table = 0.0;
  for (int n = 0; n <= 2000; ++n) {
    // Irregular steps so that the samples fall anywhere between table entries.
    const double k = kappa_max * std::pow(n / 2000.0, 1.3) * (n % 2 ? 1.0 : -1.0);
    const std::complex<double> exact = p.link(k);
    worst_direct = std::max(worst_direct, std::abs(lf.direct(k) - exact) / std::abs(exact));
    worst_table = std::max(worst_table, std::fabs(lf.power(k) - std::norm(exact)) / std::norm(exact));
  }
  EXPECT_LT(worst_direct, 1e-11);
  EXPECT_LT(worst_table, 1e-9);
  EXPECT_THROW(lf.power(1.01 * kappa_max), std::out_of_range);
}

TEST(GnIntegral, ConstantProfileWithoutDispersionHasTheRegionsArea) {
  // p = 1 and β = 0: LF = L everywhere, so one region integrates to L² times
  // its area, ∫_{−B_i/2}^{B_i/2} (B_k − |v|) dv = B_i·B_k − B_i²/4.
  const gn::Span span{50e3, 193.4e12, 0.0, 0.0, 0.0};
  const gn::Channel victim{193.0e12, 32e9, 2e-3}, interferer{193.1e12, 64e9, 0.5e-3};
  const gn::Profile flat = [](double) { return 1.0; };
  const gn::LinkFunction lf(flat, span.L, 0.0);
  const double area = victim.B * interferer.B - victim.B * victim.B / 4.0;
  EXPECT_NEAR(gn::xci_region(span, victim, interferer, lf), span.L * span.L * area, 1e-12 * span.L * span.L * area);

  // The power: B_i·2·16/27·γ²·G_k²·G_i·L²·area for each victim.
  const double gamma[2] = {1.3e-3, 1.1e-3};
  const std::vector<double> xci = gn::xci_span_power(span, {victim, interferer}, {flat, flat}, {gamma[0], gamma[1]});
  auto expected = [&](const gn::Channel& i, const gn::Channel& k, double g) {
    const double a = i.B * k.B - i.B * i.B / 4.0;
    return i.B * (32.0 / 27.0) * g * g * (k.P / k.B) * (k.P / k.B) * (i.P / i.B) * span.L * span.L * a;
  };
  EXPECT_NEAR(xci[0], expected(victim, interferer, gamma[0]), 1e-12 * xci[0]);
  EXPECT_NEAR(xci[1], expected(interferer, victim, gamma[1]), 1e-12 * xci[1]);
}

TEST(GnIntegral, RegionMatchesTheHighPrecisionReference) {
  // tests/nli/gn_reference.py: the same region and profile, exact link
  // function, Δβ straight from the expansion of β, nested Gauss–Legendre in
  // mpmath (orders 20 and 28 agree). The evaluator meets it to about 1e-11;
  // with every step halved (refine = 2, 4) it moves by less than 1e-11.
  const double reference = 4.02970123820744e28;  // Hz²·m²
  const TwoExponentials p{60e3, kDecay, kRise, 0.3};
  const gn::Span span{p.L, 193.4e12, -21.7e-27, 0.14e-39, 0.05e-51};
  const gn::Channel victim{193.3e12, 64e9, 1e-3}, interferer{193.45e12, 64e9, 1e-3};
  const gn::LinkFunction lf([&](double z) { return p(z); }, p.L, gn::xci_region_kappa_max(span, victim, interferer));
  EXPECT_NEAR(gn::xci_region(span, victim, interferer, lf), reference, 1e-9 * reference);
}

}  // namespace
