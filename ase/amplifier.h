// Band amplifiers at the end of a span and the accumulation of both noise
// powers over the spans.  Span-by-channel matrices have Nspan rows (element
// (s, j) at s + j*Nspan); P_signal_W has Nspan+1 rows.
#ifndef LINK_TOOLKIT_ASE_AMPLIFIER_H
#define LINK_TOOLKIT_ASE_AMPLIFIER_H

#include <cstddef>

namespace ase {

// The amplifier chain of a link: the fields that the band amplifiers and the
// accumulation read, for Ns signals and Nspan spans.
struct AmplifierChain {
  std::size_t Ns = 0, Nspan = 0;
  const double* P_signal_W = nullptr;    // (Nspan+1) x Ns target powers (W)
  const double* extra_loss = nullptr;    // Nspan x Ns, linear
  const double* NF_dB = nullptr;         // Nspan x Ns
  const double* Nch_per_band = nullptr;  // Nband
  int Nband = 0;
  const double* center_signal = nullptr;  // Ns, Hz
  const double* CH_BR = nullptr;          // Ns, Hz
  double h_Planck = 0.0;
};

// The signals at the end of a span, ahead of the extra loss: their powers and
// the Raman ASE they carry (Ns values each).
struct SpanEnd {
  const double* signal_power;
  const double* raman_ase;
};

// What the amplifiers at the end of a span leave for each signal (Ns values
// each): their own ASE and the span's Raman ASE after extra loss and amplifier.
struct SpanNoise {
  double* amplifier_ase;
  double* raman_ase;
};

// The band amplifiers at the end of span s.  Band b holds the next
// trunc(Nch_per_band[b]) signals and runs at the largest gain any of them
// needs, never below 1; channels outside every band get zeros.  Bands are
// clipped to the Ns signals.
void amplifier_step(const AmplifierChain& chain, std::size_t s, const SpanEnd& end, const SpanNoise& out);

// Writes row s of both outputs (Nspan x Ns): the span's own contribution (at
// the signal power after the span's amplifiers, P_signal_W(s+1, j)), plus for
// s > 0 the previous row carried with the signal through span s,
// P_signal_W(s+1, j) / P_signal_W(s, j).  Row s is thus the noise at the end
// of span s, referred to the signal power there.
void accumulate_span(const AmplifierChain& chain, std::size_t s, const SpanNoise& span, double* raman_ase,
                     double* amplifier_ase);

}  // namespace ase

#endif
