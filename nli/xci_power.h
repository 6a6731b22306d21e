// Host-free core of the cross-channel interference: the power that every other
// channel's nonlinear interference puts into each channel, per span and
// accumulated over the spans (GN model, locally white at the victim, over the
// fitted span profiles of the interferers).
#ifndef LINK_TOOLKIT_XCI_POWER_H
#define LINK_TOOLKIT_XCI_POWER_H

#include <cstddef>

#include "nli/interference_fields.h"

namespace nli {

// The cross-channel interference reads the shared interference fields only.
using XciFields = InterferenceFields;

// accumulated and per_span: Nspan x Nch (W), element (s, i) at s + i*Nspan;
// per_span may be null. per_span(s, i) is what span s adds to channel i,
//   Σ_{k≠i} (32/27)·γ(s,i)²·G_k²·G_i·B_i·B_k·X_ik(s) · P_i(s+1)/P_i(s),
// with G = P/B at the span start, γ of the victim and X the cross-channel
// kernel at the dispersion of the pair's mid frequency: formed at the span
// start and taken with the victim's signal to the end of the span (after its
// amplifiers).  accumulated(s, i) carries the earlier spans with the victim's
// signal through span s,
//   accumulated(s, i) = per_span(s, i) + accumulated(s−1, i)·P_i(s+1)/P_i(s),
// so every row is referred to the victim's power at the end of its span and
// an ideal gain changes no signal-to-noise ratio.
// A channel without power at the start of span s adds nothing there as an
// interferer (its fit is not read) and holds nothing as a victim: both of its
// outputs are 0 in that span, and nothing is carried across it.
// The work is split over `threads` threads (1: none started); the results are
// the same, bit for bit, for every thread count. No host function is called.
void compute_xci(const XciFields& in, double* accumulated, double* per_span, std::size_t threads = 1);

// What one call of compute_xci costs: the bytes it allocates and a count of
// its floating-point operations (both estimates, for budgets).
struct XciCost {
  double bytes = 0.0;
  double operations = 0.0;
};
XciCost xci_cost(std::size_t Nspan, std::size_t Nch, std::size_t threads);

}  // namespace nli

#endif
