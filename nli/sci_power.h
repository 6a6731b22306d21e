// Host-free core of the interference module: the per-span self-channel
// interference power of every channel, accumulated over the spans.
#ifndef LINK_TOOLKIT_SCI_POWER_H
#define LINK_TOOLKIT_SCI_POWER_H

#include <cstddef>

#include "nli/interference_fields.h"

namespace nli {

// The shared interference fields and those of the self-channel
// interference alone (its correction factor and the signals' attenuation).
struct SciFields : InterferenceFields {
  const double* ML_factor = nullptr;     // >= 24 correction-factor coefficients
  const double* roll_off = nullptr;      // Nch
  const double* PHI = nullptr;           // Nch
  const double* alpha_signal = nullptr;  // Nspan x Nch, 1/m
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
