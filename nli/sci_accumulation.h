// How the self-channel interference of the spans adds up along a link.
//
// Every value a span produces is referred to the signal power at the start
// of that span, P_signal_W(s, ch): the span's interference over that power is
// what the span does to the signal-to-noise ratio.  From there it follows the
// signal's gains, which an ideal gain cannot change a ratio of: at the end of
// span s (after its amplifiers) the signal has P_signal_W(s+1, ch), and
// everything generated up to there is referred to that power.
#ifndef LINK_TOOLKIT_SCI_ACCUMULATION_H
#define LINK_TOOLKIT_SCI_ACCUMULATION_H

#include <cstddef>

namespace nli {

// What every span adds, Nspan x Nch (element s + ch·Nspan), referred to the
// signal power at the start of the span:
struct SciSpanTerms {
  const double* power = nullptr;      // the span's own interference (W)
  const double* coherence = nullptr;  // its share of the coherent build-up (W)
};

// The coherent build-up of a link of n spans: (H(n−1) + 1/n − 1) times the
// sum of the spans' coherence terms, with H the harmonic number (0 for one
// span).  factors[n] for n = 0 .. Nspan (factors[0] is unused).
void coherence_factors(std::size_t Nspan, double* factors);

// P_signal_W is (Nspan+1) x Nch. Writes, Nspan x Nch:
//  - sci(s, ch): the spans 0 .. s summed incoherently, referred to
//    P_signal_W(s+1, ch), plus the coherent build-up of the whole link
//    (referred to its end), the same addition for every row;
//  - sci_link(s, ch), unless null: the link made of the spans 0 .. s on its
//    own, the same sum plus that link's coherent build-up, referred to its
//    end.  Bit for bit what the last row of sci is for that shorter link.
// A channel dark at the start of span s (zero power) holds nothing there:
// nothing of it is carried across the span and the span adds nothing.
void accumulate_sci(std::size_t Nspan, std::size_t Nch, const double* P_signal_W, const SciSpanTerms& span,
                    double* sci, double* sci_link);

}  // namespace nli

#endif
