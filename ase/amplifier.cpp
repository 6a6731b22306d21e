#include "ase/amplifier.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace ase {

namespace {

// A band count truncated toward zero, held in range before the conversion.
std::int64_t band_count(double x) {
  const double t = std::trunc(x);
  if (std::isnan(t)) return 0;
  if (t < -2147483648.0) return INT32_MIN;
  if (t > 2147483647.0) return INT32_MAX;
  return static_cast<std::int64_t>(t);
}

}  // namespace

void amplifier_step(const AmplifierChain& chain, std::size_t s, const SpanEnd& end, const SpanNoise& out) {
  const std::size_t Ns = chain.Ns, Nspan = chain.Nspan, rows = Nspan + 1;
  const double *P_signal_W = chain.P_signal_W, *extra_loss = chain.extra_loss, *Psig_end = end.signal_power;
  std::vector<double> Gch(Ns), Gband(Ns, 0.0), ratio(Ns, 0.0);
  // A channel whose target is 0 W needs no gain: it is trimmed to nothing,
  // whatever reaches the amplifier (0/0 for a channel dark all along). A
  // channel dark at the start of the span and lit after it is added at the
  // span's end (an add/drop node): nothing of it reaches the amplifier, which
  // gives it no gain, and its new signal starts clean. Its infinite gain
  // would otherwise set the band's gain and turn every channel of the band
  // into NaN.
  for (std::size_t j = 0; j < Ns; ++j) {
    const double start = P_signal_W[s + j * rows], target = P_signal_W[(s + 1) + j * rows];
    Gch[j] = target == 0.0 || start == 0.0 ? 0.0 : (target / Psig_end[j]) * extra_loss[s + j * Nspan];
  }

  const std::int64_t signals = static_cast<std::int64_t>(Ns);
  std::int64_t first = 0;
  for (int b = 0; b < chain.Nband; ++b) {
    const std::int64_t last = first + band_count(chain.Nch_per_band[b]);
    // Only the part of the band that lies on the signals.
    const std::int64_t lo = first < 0 ? 0 : first;
    const std::int64_t hi = last > signals ? signals : last;
    if (hi > lo) {
      double Gb = 1.0;
      for (std::int64_t j = lo; j < hi; ++j)
        if (Gch[j] > Gb) Gb = Gch[j];  // a NaN gain never wins
      for (std::int64_t j = lo; j < hi; ++j) {
        Gband[j] = Gb;
        ratio[j] = Gch[j] / Gb;
      }
    }
    first = last;
  }

  for (std::size_t j = 0; j < Ns; ++j) {
    const std::size_t at = s + j * Nspan;
    const double NF = std::pow(10.0, chain.NF_dB[at] * 0.1);
    // Deliberate order of the products: hν first, then (G-1), NF, B, ratio.
    out.amplifier_ase[j] =
        ((((chain.center_signal[j] * chain.h_Planck) * (Gband[j] - 1.0)) * NF) * chain.CH_BR[j]) * ratio[j];
    out.raman_ase[j] = ((Gband[j] * ratio[j]) / extra_loss[at]) * end.raman_ase[j];
  }
}

void accumulate_span(const AmplifierChain& chain, std::size_t s, const SpanNoise& span, double* raman_ase,
                     double* amplifier_ase) {
  const std::size_t Ns = chain.Ns, Nspan = chain.Nspan, rows = Nspan + 1;
  const double* P_signal_W = chain.P_signal_W;
  for (std::size_t j = 0; j < Ns; ++j) {
    const std::size_t at = s + j * Nspan;
    if (s == 0) {
      raman_ase[at] = span.raman_ase[j];
      amplifier_ase[at] = span.amplifier_ase[j];
      continue;
    }
    // The noise collected up to span s-1 travels with the signal through span
    // s and its amplifiers: from P_signal_W(s) to P_signal_W(s+1).  An ideal
    // gain leaves the signal-to-noise ratio alone, so the carry is the
    // signal's own gain.  Deliberate order, (noise * end) / start: with equal
    // powers it gives the bits that a carry of x/x always gave.  A channel
    // dark at the start of the span carries nothing on (not the NaN of 0/0).
    const double start = P_signal_W[s + j * rows];
    const double end = P_signal_W[(s + 1) + j * rows];
    auto carried = [start](double amount) { return amount == 0.0 ? 0.0 : amount / start; };
    raman_ase[at] = carried(raman_ase[at - 1] * end) + span.raman_ase[j];
    amplifier_ase[at] = carried(amplifier_ase[at - 1] * end) + span.amplifier_ase[j];
  }
}

}  // namespace ase
