// Band amplifiers at the end of a span and the accumulation of both noise
// powers over the spans.  Span-by-channel matrices have Nspan rows (element
// (s, j) at s + j*Nspan); P_signal_W has Nspan+1 rows.
#ifndef LINK_TOOLKIT_ASE_AMPLIFIER_H
#define LINK_TOOLKIT_ASE_AMPLIFIER_H

#include <cstddef>

namespace ase {

// Amplifier ASE (Pamp) and the span's Raman ASE after extra loss and amplifier
// (PR) of the Ns signals at the end of span s.  Psig_end and Aend are the
// signal powers and the Raman ASE at the span end.  Band b holds the next
// trunc(Nch_per_band[b]) signals and runs at the largest gain any of them
// needs, never below 1; channels outside every band get zeros.  Bands are
// clipped to the Ns signals.
void amplifier_step(std::size_t s, std::size_t Ns, std::size_t Nspan, const double* Psig_end, const double* Aend,
                    const double* P_signal_W, const double* extra_loss, const double* Nch_per_band, int Nband,
                    const double* NF_dB, const double* center_signal, const double* CH_BR, double h_Planck,
                    double* Pamp, double* PR);

// Writes row s of both outputs: the span's own contribution, plus for s > 0
// the previous row carried by P_signal_W(Nspan-1, j) / P_signal_W(Nspan, j).
void accumulate_span(std::size_t s, std::size_t Ns, std::size_t Nspan, const double* P_signal_W, const double* PR,
                     const double* Pamp, double* raman_ase, double* amplifier_ase);

}  // namespace ase

#endif
