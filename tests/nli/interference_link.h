// The arrays both interference cores read, owned, and how their field structs
// point into them; the self- and cross-channel test links build on it.
#ifndef LINK_TOOLKIT_TEST_NLI_INTERFERENCE_LINK_H
#define LINK_TOOLKIT_TEST_NLI_INTERFERENCE_LINK_H

#include <cstddef>
#include <vector>

#include "nli/interference_fields.h"

namespace nli_test {

struct InterferenceArrays {
  std::vector<double> Ls_km, center_signal, CH_BR, P_signal_W, beta2, beta3, beta4, n2, NA, a_fiber, fitting_coeffi;

  // Fills the fields both interference cores read.
  void point(nli::InterferenceFields& f, std::size_t spans, std::size_t channels, double freq_beta) const {
    f.Nspan = spans;
    f.Nch = channels;
    f.c = 299792458.0;
    f.freq_beta = freq_beta;
    f.Ls_km = Ls_km.data();
    f.center_signal = center_signal.data();
    f.CH_BR = CH_BR.data();
    f.P_signal_W = P_signal_W.data();
    f.beta2_ps_2_per_km = beta2.data();
    f.beta3_ps_3_per_km = beta3.data();
    f.beta4_ps_4_per_km = beta4.data();
    f.n2 = n2.data();
    f.NA = NA.data();
    f.a_fiber = a_fiber.data();
    f.fitting_coeffi = fitting_coeffi.data();
  }
};

}  // namespace nli_test

#endif
