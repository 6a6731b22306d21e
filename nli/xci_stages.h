// compute_xci in stages, so that a caller can split the work of a call across
// threads: every output element is computed by the same operations in the
// same order whichever range of the work a stage is given.
//   1. make_xci_tables: sizes the tables and fills the cheap per-span ones;
//   2. prepare_xci_profiles over any ranges of (span, channel) elements: the
//      interferers' profile autocorrelations, the expensive part of setup;
//   3. xci_span_victims over any ranges of victims of any span: the pair
//      sums, the bulk of the work;
//   4. accumulate_xci: the carry over the spans (serial, cheap).
#ifndef LINK_TOOLKIT_XCI_STAGES_H
#define LINK_TOOLKIT_XCI_STAGES_H

#include <cstddef>
#include <vector>

#include "nli/cross_channel_kernel.h"
#include "nli/span_parameters.h"
#include "nli/xci_power.h"

namespace nli {

// What every victim of a span shares. Element (s, ch) at s + ch·Nspan.
struct XciTables {
  std::vector<CrossChannelProfile> profile;  // (s, k): interferer k in span s
  std::vector<double> gamma;                 // (s, i): victim's nonlinear coefficient, 1/(W·m)
  std::vector<SpanDispersion> dispersion;    // s
  std::vector<double> delta_f;               // ch: centre frequency − freq_beta (Hz)
};

XciTables make_xci_tables(const XciFields& in);

// Profiles of the elements e = s + k·Nspan in [first, last). Elements whose
// channel has no power in that span are left alone: they are never read.
void prepare_xci_profiles(const XciFields& in, std::size_t first, std::size_t last, XciTables& tables);

// per_span(s, i) for the victims i in [i0, i1) of span s (Nspan x Nch, W).
void xci_span_victims(const XciFields& in, const XciTables& tables, std::size_t s, std::size_t i0, std::size_t i1,
                      double* per_span);

// accumulated(s, i) from per_span(s, i) for every element; the two may be the
// same array.
void accumulate_xci(const XciFields& in, const double* per_span, double* accumulated);

}  // namespace nli

#endif
