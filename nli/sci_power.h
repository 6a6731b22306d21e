// Host-free core of the interference module: the per-span self-channel
// interference power of every channel, accumulated over the spans.
#ifndef LINK_TOOLKIT_SCI_POWER_H
#define LINK_TOOLKIT_SCI_POWER_H

#include <cstddef>

namespace nli {

// The link as read from the parameter struct (column-major arrays, each at
// least as long as its use requires).  Spans s, channels ch:
struct SciFields {
  std::size_t Nspan = 0, Nch = 0;
  const double* ML_factor = nullptr;          // >= 24 correction-factor coefficients
  double c = 0.0;                             // speed of light, m/s
  const double* Ls_km = nullptr;              // Nspan
  const double* center_signal = nullptr;      // Nch, Hz
  double freq_beta = 0.0;                     // Hz
  const double* roll_off = nullptr;           // Nch
  const double* CH_BR = nullptr;              // Nch, Bd (= Hz)
  const double* PHI = nullptr;                // Nch
  const double* P_signal_W = nullptr;         // (Nspan+1) x Nch
  const double* beta2_ps_2_per_km = nullptr;  // Nspan
  const double* beta3_ps_3_per_km = nullptr;  // Nspan
  const double* beta4_ps_4_per_km = nullptr;  // Nspan
  const double* n2 = nullptr;                 // Nspan, m^2/W
  const double* NA = nullptr;                 // Nspan
  const double* a_fiber = nullptr;            // Nspan, m
  const double* fitting_coeffi = nullptr;     // Nspan x Nch x (>= 10), z in m
  const double* alpha_signal = nullptr;       // Nspan x Nch, 1/m
};

// Fills the Nspan x Nch matrices (W, element s + ch·Nspan):
//  - sci(s, ch): the interference of channel ch summed incoherently up to the
//    end of span s, referred to the signal power there, P_signal_W(s+1, ch),
//    plus the coherent build-up of the whole link (the same for every row);
//  - sci_link(s, ch), unless null: what the link made of the first s+1 spans
//    gives as its last row, bit for bit (see sci_accumulation.h).
void compute_sci(const SciFields& in, double* sci, double* sci_link = nullptr);

// Bytes compute_sci allocates for a link of this size, both results included.
double sci_working_set_bytes(std::size_t spans, std::size_t channels);

}  // namespace nli

#endif
