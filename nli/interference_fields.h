// The link as both interference modules read it from the parameter struct:
// the fields the self- and the cross-channel interference share, read alike
// (column-major arrays, each at least as long as its use requires). Spans s,
// channels ch.
#ifndef LINK_TOOLKIT_INTERFERENCE_FIELDS_H
#define LINK_TOOLKIT_INTERFERENCE_FIELDS_H

#include <cstddef>

#include "contract/contract.h"

namespace nli {

struct InterferenceFields {
  std::size_t Nspan = 0, Nch = 0;
  double c = 0.0;                             // speed of light, m/s
  double freq_beta = 0.0;                     // dispersion reference, Hz
  const double* Ls_km = nullptr;              // Nspan
  const double* center_signal = nullptr;      // Nch, Hz
  const double* CH_BR = nullptr;              // Nch, Bd (= Hz)
  const double* P_signal_W = nullptr;         // (Nspan+1) x Nch
  const double* beta2_ps_2_per_km = nullptr;  // Nspan
  const double* beta3_ps_3_per_km = nullptr;  // Nspan
  const double* beta4_ps_4_per_km = nullptr;  // Nspan
  const double* n2 = nullptr;                 // Nspan, m^2/W
  const double* NA = nullptr;                 // Nspan
  const double* a_fiber = nullptr;            // Nspan, m
  const double* fitting_coeffi = nullptr;     // Nspan x Nch x (>= 10), z in m
};

// What the glue hands over: every array the counts make a core read.
inline void expect_complete(const InterferenceFields& in) {
  LINK_EXPECT(in.Nspan == 0 || (in.Ls_km && in.beta2_ps_2_per_km && in.beta3_ps_3_per_km && in.beta4_ps_4_per_km &&
                                in.n2 && in.NA && in.a_fiber),
              "interference fields: a per-span array is missing");
  LINK_EXPECT(in.Nch == 0 || (in.center_signal && in.CH_BR), "interference fields: a per-channel array is missing");
  LINK_EXPECT(in.Nspan * in.Nch == 0 || (in.P_signal_W && in.fitting_coeffi),
              "interference fields: the launch powers or the profile fits are missing");
}

}  // namespace nli

#endif
