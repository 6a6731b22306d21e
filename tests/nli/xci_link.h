// A link for the cross-channel interference core, shared by its tests.
#ifndef LINK_TOOLKIT_TEST_NLI_XCI_LINK_H
#define LINK_TOOLKIT_TEST_NLI_XCI_LINK_H

#include <vector>

#include "nli/xci_power.h"

namespace nli_test {

// Degree-9 Taylor polynomial of a 0.2 dB/km decay and the toolkit's fit of a
// counter-pumped 80 km span, z in m (as in cross_channel_kernel_test.cpp).
inline const double kTaylorM[10] = {1.0,
                                    -4.605170185988092e-05,
                                    1.0603796220956798e-09,
                                    -1.6277428738347813e-14,
                                    1.8740082382596279e-19,
                                    -1.7260253734258613e-24,
                                    1.3247734316599565e-29,
                                    -8.715438729527948e-35,
                                    5.017009824378504e-40,
                                    -2.5671315628930274e-45};

// A link with owned arrays; every span and channel alike unless a test
// changes them.
struct Link {
  std::size_t S, C;
  std::vector<double> Ls_km, center, rate, P, beta2, beta3, beta4, n2, NA, a_fiber, coeff;

  Link(std::size_t spans, std::size_t channels, double spacing_Hz = 100e9)
      : S(spans),
        C(channels),
        Ls_km(spans, 80.0),
        rate(channels, 64e9),
        P((spans + 1) * channels, 1e-3),
        beta2(spans, -21.7),
        beta3(spans, 0.0),
        beta4(spans, 0.0),
        n2(spans, 2.6e-20),
        NA(spans, 0.12),
        a_fiber(spans, 4.1e-6),
        coeff(10 * spans * channels) {
    for (std::size_t ch = 0; ch < channels; ++ch) center.push_back(193e12 + spacing_Hz * static_cast<double>(ch));
    for (std::size_t e = 0; e < S * C; ++e) set_profile(e % S, e / S, kTaylorM);
  }
  void set_profile(std::size_t s, std::size_t ch, const double* c) {
    for (std::size_t m = 0; m < 10; ++m) coeff[s + ch * S + m * S * C] = c[m];
  }
  double& power(std::size_t s, std::size_t ch) { return P[s + ch * (S + 1)]; }

  nli::XciFields fields() const {
    nli::XciFields f;
    f.Nspan = S;
    f.Nch = C;
    f.c = 299792458.0;
    f.freq_beta = 193.1e12;
    f.Ls_km = Ls_km.data();
    f.center_signal = center.data();
    f.CH_BR = rate.data();
    f.P_signal_W = P.data();
    f.beta2_ps_2_per_km = beta2.data();
    f.beta3_ps_3_per_km = beta3.data();
    f.beta4_ps_4_per_km = beta4.data();
    f.n2 = n2.data();
    f.NA = NA.data();
    f.a_fiber = a_fiber.data();
    f.fitting_coeffi = coeff.data();
    return f;
  }
};

}  // namespace nli_test

#endif
