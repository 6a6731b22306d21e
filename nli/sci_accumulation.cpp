#include "nli/sci_accumulation.h"

#include <vector>

namespace nli {

namespace {

// The coherent build-up of the link made of the first n spans of a channel,
// referred to the power at its end, P[n]: each span's term follows the
// signal from the start of its span, P[k], to there.  Where the channel is
// dark at a span boundary, what came before is lost with its signal, so the
// sum starts after the last such boundary.  Summed in span order from 0.0
// (deliberately: a link and its shorter links then agree bit for bit).
double coherent_sum(const double* coherence, const double* P, std::size_t n) {
  std::size_t first = 0;
  for (std::size_t j = 1; j < n; ++j)
    if (P[j] == 0.0) first = j + 1;
  double sum = 0.0;
  for (std::size_t k = first; k < n; ++k)
    if (P[k] != 0.0) sum += coherence[k] * (P[n] / P[k]);
  return sum;
}

}  // namespace

void coherence_factors(std::size_t Nspan, double* factors) {
  // H(n−1) in increasing m from 0.0, built up as n grows: the same additions
  // in the same order as a link of n spans makes on its own.
  double harmonic = 0.0;
  for (std::size_t n = 1; n <= Nspan; ++n) {
    if (n > 1) harmonic += 1.0 / static_cast<double>(n - 1);
    factors[n] = harmonic + (1.0 / static_cast<double>(n) - 1.0);
  }
}

void accumulate_sci(std::size_t Nspan, std::size_t Nch, const double* P_signal_W, const SciSpanTerms& span,
                    double* sci, double* sci_link) {
  const std::size_t S = Nspan, rows = S + 1;
  if (S == 0) return;
  std::vector<double> factors(S + 1);
  coherence_factors(S, factors.data());
  for (std::size_t ch = 0; ch < Nch; ++ch) {
    const double* P = P_signal_W + ch * rows;
    const double* power = span.power + ch * S;
    const double* coherence = span.coherence + ch * S;
    double* acc = sci + ch * S;

    // The incoherent sum: at the end of span s the signal has P[s+1], and
    // everything so far went through the span with it, gain P[s+1]/P[s].
    // Deliberate forms: the span's own term times a gain that is exactly 1
    // for equal powers, and the carried part as (acc·P[s+1])/P[s].
    for (std::size_t s = 0; s < S; ++s) {
      if (P[s] == 0.0) {
        acc[s] = 0.0;
        continue;
      }
      const double own = power[s] * (P[s + 1] / P[s]);
      acc[s] = s == 0 ? own : own + (acc[s - 1] * P[s + 1]) / P[s];
    }

    // Every shorter link first, while acc holds the incoherent sums alone.
    if (sci_link)
      for (std::size_t n = 1; n <= S; ++n)
        sci_link[(n - 1) + ch * S] = factors[n] * coherent_sum(coherence, P, n) + acc[n - 1];

    const double whole_link = factors[S] * coherent_sum(coherence, P, S);
    for (std::size_t s = 0; s < S; ++s) acc[s] = whole_link + acc[s];
  }
}

}  // namespace nli
