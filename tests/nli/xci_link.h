// A link for the cross-channel interference core, shared by its tests.
#ifndef LINK_TOOLKIT_TEST_NLI_XCI_LINK_H
#define LINK_TOOLKIT_TEST_NLI_XCI_LINK_H

#include <vector>

#include "nli/xci_power.h"
#include "tests/nli/interference_link.h"
#include "tests/support/synthetic_link.h"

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
struct Link : InterferenceArrays {
  std::size_t S, C;

  Link(std::size_t spans, std::size_t channels, double spacing_Hz = 100e9) : S(spans), C(channels) {
    Ls_km.assign(spans, 80.0);
    CH_BR.assign(channels, 64e9);
    P_signal_W.assign((spans + 1) * channels, 1e-3);
    beta2.assign(spans, -21.7);
    beta3.assign(spans, 0.0);
    beta4.assign(spans, 0.0);
    n2.assign(spans, 2.6e-20);
    NA.assign(spans, 0.12);
    a_fiber.assign(spans, 4.1e-6);
    fitting_coeffi.resize(10 * spans * channels);
    center_signal = fixture::frequency_grid(193e12, spacing_Hz, channels);
    for (std::size_t e = 0; e < S * C; ++e) set_profile(e % S, e / S, kTaylorM);
  }
  void set_profile(std::size_t s, std::size_t ch, const double* c) {
    for (std::size_t m = 0; m < 10; ++m) fitting_coeffi[s + ch * S + m * S * C] = c[m];
  }
  double& power(std::size_t s, std::size_t ch) { return P_signal_W[s + ch * (S + 1)]; }

  nli::XciFields fields() const {
    nli::XciFields f;
    point(f, S, C, 193.1e12);
    return f;
  }
};

}  // namespace nli_test

#endif
