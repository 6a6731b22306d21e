// Host-free cores of the 'egn' interference model: the self- and cross-channel
// interference of every channel, accumulated over the spans, integrated over
// each channel's spectrum and the true frequency region, coherent over the
// spans for the self-channel terms, with the modulation-format correction of
// the enhanced GN model (docs/egn_model.md).
#ifndef LINK_TOOLKIT_EGN_POWER_H
#define LINK_TOOLKIT_EGN_POWER_H

#include <cstddef>

#include "nli/sci_power.h"
#include "nli/xci_power.h"

namespace nli {

// Φ = 2 − E|x|⁴/(E|x|²)² per channel (Nch values); null means Gaussian (0).
// sci: Nspan x Nch (W). Row s is the interference of the link made of spans
// 0..s, referred to the signal power at its end (P_signal_W row s+1).
// The correction factor ML_factor is not read.
void compute_sci_egn(const SciFields& in, const double* format_Phi, double* sci, std::size_t threads = 1);

// accumulated and per_span as compute_xci: Nspan x Nch (W); per_span may be
// null; per_span(s, i) = accumulated(s, i) − accumulated(s−1, i)·P_i(s+1)/P_i(s).
void compute_xci_egn(const XciFields& in, const double* format_Phi, double* accumulated, double* per_span,
                     std::size_t threads = 1);

// What one 'egn' call may cost at most: the bytes it allocates and a count
// of arithmetic operations, from the counts alone (`formats`: some channel
// has Φ != 0, which adds the correction terms and their tables).
struct EgnCost {
  double bytes = 0.0;
  double operations = 0.0;
};
EgnCost sci_egn_cost(std::size_t Nspan, std::size_t Nch, bool formats, std::size_t threads);
EgnCost xci_egn_cost(std::size_t Nspan, std::size_t Nch, bool formats, std::size_t threads);

}  // namespace nli

#endif
