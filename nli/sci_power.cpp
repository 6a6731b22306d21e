#include "nli/sci_power.h"

#include <cmath>
#include <vector>

#include "nli/interference_kernel.h"
#include "nli/sci_accumulation.h"
#include "nli/span_parameters.h"
#include "nli/special_functions.h"
#include "physics/constants.h"

namespace nli {

namespace {

const double kSixteen27ths = 0.5925925925925926;
const std::size_t kPlanes = 10;  // the kernel reads the coefficients of z^0 .. z^9
// Below this |x|, Si(x)/x = 1 − x²/18 + … rounds to 1 (x²/18 < 6e-18, under
// half an ulp of 1), so Si(x)/β2 equals its limit π²·L·B² to double
// precision.  Above it the direct quotient is accurate: β2 = x/(π²·L·B²)
// stays a normal double unless L·B² exceeds 1e298.
const double kSiLinearBelow = 1e-8;

// Fitted correction factor of one span and channel.
double correction_factor(const double* ML, double roll_off, double phi, double rate, double disp_before) {
  const double r = std::pow(roll_off, ML[23]);
  const double p1 = std::pow(phi, ML[10]);
  const double p2 = std::pow(phi, ML[12]);
  const double q = std::pow(1e-12 * rate, ML[14]);
  const double d = std::pow(disp_before + ML[16], ML[17]);
  return (ML[22] * r + 1.0) * ((ML[8] + ML[9] * p1) + ((ML[13] * q + 1.0) + ML[15] * d) * (ML[11] * p2));
}

}  // namespace

void compute_sci(const SciFields& in, double* sci, double* sci_link) {
  expect_complete(in);
  LINK_EXPECT(sci != nullptr && (in.Nspan * in.Nch == 0 || (in.ML_factor && in.roll_off && in.PHI && in.alpha_signal)),
              "compute_sci: no result array, or a field of the self-channel interference is missing");
  const std::size_t S = in.Nspan, C = in.Nch, n = S * C, rows = S + 1;
  auto at = [S](std::size_t s, std::size_t ch) { return s + ch * S; };

  // Kernel inputs and the dispersion of every span and channel.
  std::vector<double> span_km(n), span_m(S), beta2_eff(n), beta_abs(n), rate_thz(n), coeff_km(n * kPlanes);
  for (std::size_t s = 0; s < S; ++s) span_m[s] = 1000.0 * in.Ls_km[s];
  for (std::size_t ch = 0; ch < C; ++ch) {
    const double delta_f = in.center_signal[ch] - in.freq_beta;
    for (std::size_t s = 0; s < S; ++s) {
      const SpanDispersion disp =
          span_dispersion(in.beta2_ps_2_per_km[s], in.beta3_ps_3_per_km[s], in.beta4_ps_4_per_km[s]);
      const std::size_t k = at(s, ch);
      span_km[k] = in.Ls_km[s];
      beta2_eff[k] = effective_beta2(disp, delta_f);
      beta_abs[k] = std::fabs(beta2_eff[k]) * 1e27;
      rate_thz[k] = in.CH_BR[ch] * 1e-12;
    }
  }
  for (std::size_t m = 0; m < kPlanes; ++m) {
    const double scale = std::pow(1000.0, static_cast<double>(m));
    for (std::size_t k = 0; k < n; ++k) coeff_km[k + m * n] = scale * in.fitting_coeffi[k + m * n];
  }
  std::vector<double> K(n);
  profile_interference_integral(S, C, rate_thz.data(), beta_abs.data(), span_km.data(), coeff_km.data(), K.data());

  // Magnitude of the dispersion each channel has collected before span s.
  std::vector<double> disp_before(n);
  for (std::size_t ch = 0; ch < C; ++ch) {
    double cumulative = 0.0;
    for (std::size_t s = 0; s < S; ++s) {
      disp_before[at(s, ch)] = s == 0 ? 0.0 : std::fabs(cumulative);
      cumulative = cumulative + beta2_eff[at(s, ch)] * 1e24 * span_m[s];
    }
  }

  // What every span adds, referred to the signal power at its start.
  std::vector<double> span_power(n), coherence(n), gammas(C);
  for (std::size_t s = 0; s < S; ++s) {
    span_nonlinear_coefficients(in.c, in.n2[s], in.NA[s], in.a_fiber[s], in.center_signal, C, gammas.data());
    for (std::size_t ch = 0; ch < C; ++ch) {
      const std::size_t k = at(s, ch);
      const double rate = in.CH_BR[ch];
      const double gamma = gammas[ch];
      const double J = correction_factor(in.ML_factor, in.roll_off[ch], in.PHI[ch], rate, disp_before[k]);
      const double G = in.P_signal_W[s + ch * rows] / rate;
      // Deliberate order of the products (G², then 16/27·G, γ², K, J, B).  A
      // channel dark in this span adds nothing (its fit, and so K, is NaN).
      span_power[k] = G == 0.0 ? 0.0 : G * G * (kSixteen27ths * G) * gamma * gamma * K[k] * J * rate;

      // The span's share of the coherent build-up: (1/(2π²))·Si(x)/β2 with
      // x = π²·β2·L·B², divided by L·α².  Near zero dispersion Si(x)/β2
      // tends to π²·L·B² (and is 0/0 at β2 = 0), so there the limit stands
      // in for the quotient, with the L cancelled so that a span of length 0
      // gets the limit too rather than 0/0; elsewhere the quotient itself is
      // formed, in this order.
      const double x = physics::kPiSquared * beta2_eff[k] * span_m[s] * rate * rate;
      const bool linear = std::fabs(x) < kSiLinearBelow;
      const double per_length = linear ? physics::kInvTwoPiSquared * (physics::kPiSquared * rate * rate)
                                       : (physics::kInvTwoPiSquared / beta2_eff[k]) / span_m[s];
      const double si = linear ? 1.0 : sine_integral(x);
      // 1/α stands for twice the asymptotic effective length of the power
      // profile, 1/(2α); a span is never longer than itself, so it is held to
      // 2·L, the lossless limit.  Every span with 2αL >= 1 keeps α itself.
      const double alpha = std::fmax(in.alpha_signal[k], 0.5 / span_m[s]);
      coherence[k] = (per_length / (alpha * alpha)) * si * gamma * gamma * J * G * G * (kSixteen27ths * G) * rate;
    }
  }

  accumulate_sci(S, C, in.P_signal_W, SciSpanTerms{span_power.data(), coherence.data()}, sci, sci_link);
}

}  // namespace nli

namespace nli {

double sci_working_set_bytes(std::size_t spans, std::size_t channels) {
  // Per element: eight tables of compute_sci, the ten coefficient planes in
  // km and both results; per span the length and the coherence factor, per
  // channel the nonlinear coefficient.
  const double S = static_cast<double>(spans), C = static_cast<double>(channels);
  return 8.0 * ((8.0 + static_cast<double>(kProfileCoefficients) + 2.0) * S * C + 2.0 * S + C);
}

}  // namespace nli
