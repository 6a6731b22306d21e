#include "nli/xci_power.h"

#include "contract/contract.h"
#include "nli/xci_stages.h"
#include "parallel/thread_pool.h"

namespace nli {

namespace {

constexpr double kFourPiSquared = 39.47841760435743;
constexpr double kThirtyTwo27ths = 1.1851851851851851;  // 32/27

}  // namespace

XciTables make_xci_tables(const XciFields& in) {
  const std::size_t S = in.Nspan, C = in.Nch;
  XciTables t;
  t.profile.resize(S * C);
  t.gamma.resize(S * C);
  t.dispersion.resize(S);
  t.delta_f.resize(C);
  for (std::size_t ch = 0; ch < C; ++ch) t.delta_f[ch] = in.center_signal[ch] - in.freq_beta;
  std::vector<double> gammas(C);
  for (std::size_t s = 0; s < S; ++s) {
    t.dispersion[s] = span_dispersion(in.beta2_ps_2_per_km[s], in.beta3_ps_3_per_km[s], in.beta4_ps_4_per_km[s]);
    span_nonlinear_coefficients(in.c, in.n2[s], in.NA[s], in.a_fiber[s], in.center_signal, C, gammas.data());
    for (std::size_t ch = 0; ch < C; ++ch) t.gamma[s + ch * S] = gammas[ch];
  }
  return t;
}

void prepare_xci_profiles(const XciFields& in, std::size_t first, std::size_t last, XciTables& tables) {
  const std::size_t S = in.Nspan, n = S * in.Nch;
  LINK_EXPECT(first <= last && last <= n && tables.profile.size() == n,
              "prepare_xci_profiles: elements out of range, or tables of another link");
  for (std::size_t e = first; e < last; ++e) {
    const std::size_t s = e % S, k = e / S;
    if (in.P_signal_W[s + k * (S + 1)] == 0.0) continue;  // a dark channel's fit may be NaN
    prepare_cross_channel_profile(1000.0 * in.Ls_km[s], in.fitting_coeffi + e, n, tables.profile[e]);
  }
}

// The pair sum: Σ_{k≠i} G_k²·B_k·X_ik with G_k²·B_k formed as G_k·P_k, then
// the victim's factor (32/27)·γ²·G_i·B_i with G_i·B_i = P_i, then the
// victim's gain through the span, P_i(s+1)/P_i(s).
void xci_span_victims(const XciFields& in, const XciTables& tables, std::size_t s, std::size_t i0, std::size_t i1,
                      double* per_span) {
  const std::size_t S = in.Nspan, C = in.Nch, rows = S + 1;
  LINK_EXPECT(s < S && i0 <= i1 && i1 <= C && tables.profile.size() == S * C && tables.dispersion.size() == S,
              "xci_span_victims: victims out of range, or tables of another link");
  const SpanDispersion& disp = tables.dispersion[s];
  const CrossChannelProfile* profiles = tables.profile.data() + s;  // interferer k at profiles[k·S]
  const double* power = in.P_signal_W + s;                          // channel k at power[k·rows]
  for (std::size_t i = i0; i < i1; ++i) {
    const double P_i = power[i * rows];
    if (P_i == 0.0) {  // a dark victim collects nothing
      per_span[s + i * S] = 0.0;
      continue;
    }
    const double f_i = in.center_signal[i], B_i = in.CH_BR[i], df_i = tables.delta_f[i];
    double sum = 0.0;
    for (std::size_t k = 0; k < C; ++k) {
      const double P_k = power[k * rows];
      if (k == i || P_k == 0.0) continue;
      // β2 at the pair's mid frequency, then the walk-off between the two.
      const double beta = effective_beta2(disp, 0.5 * (df_i + tables.delta_f[k]));
      const double a = (kFourPiSquared * beta) * (in.center_signal[k] - f_i);
      const double X = cross_channel_kernel(profiles[k * S], a, B_i);
      sum += ((P_k / in.CH_BR[k]) * P_k) * X;
    }
    const double gamma = tables.gamma[s + i * S];
    // Formed at the victim's power at the span start, then taken with the
    // signal through the span to its end: a gain of exactly 1 for equal powers.
    per_span[s + i * S] = (((kThirtyTwo27ths * (gamma * gamma)) * P_i) * sum) * (power[i * rows + 1] / P_i);
  }
}

// acc(s, i) = span(s, i) + acc(s−1, i)·P_i(s+1)/P_i(s): what the spans before
// collected follows the signal through span s, like the self-channel carry.
// A victim dark at the start of span s holds nothing: its carry would be 0/0,
// and what it collected before is lost with its signal.
void accumulate_xci(const XciFields& in, const double* per_span, double* accumulated) {
  const std::size_t S = in.Nspan, C = in.Nch, rows = S + 1;
  for (std::size_t i = 0; i < C; ++i) {
    const double* P = in.P_signal_W + i * rows;
    for (std::size_t s = 0; s < S; ++s) {
      const std::size_t e = s + i * S;
      if (P[s] == 0.0) {
        accumulated[e] = 0.0;
        continue;
      }
      accumulated[e] = s == 0 ? per_span[e] : per_span[e] + (accumulated[e - 1] * P[s + 1]) / P[s];
    }
  }
}

void compute_xci(const XciFields& in, double* accumulated, double* per_span, std::size_t threads) {
  const std::size_t S = in.Nspan, C = in.Nch;
  if (S == 0 || C == 0) return;
  expect_complete(in);
  LINK_EXPECT(accumulated != nullptr, "compute_xci: no result array");
  XciTables tables = make_xci_tables(in);
  double* span_values = per_span ? per_span : accumulated;
  // Each task is one element (s, channel): its profile, then its pair sum as
  // a victim.  Every element is formed by the same operations whichever
  // thread takes it, so the results do not depend on the thread count.
  parallel::ThreadPool pool(threads);
  pool.run(S * C, [&](std::size_t e, std::size_t) { prepare_xci_profiles(in, e, e + 1, tables); });
  pool.run(S * C,
           [&](std::size_t e, std::size_t) { xci_span_victims(in, tables, e % S, e / S, e / S + 1, span_values); });
  accumulate_xci(in, span_values, accumulated);
}

XciCost xci_cost(std::size_t Nspan, std::size_t Nch, std::size_t threads) {
  const double n = static_cast<double>(Nspan) * static_cast<double>(Nch);
  const double pairs = n * (Nch > 0 ? static_cast<double>(Nch - 1) : 0.0);
  XciCost cost;
  // The tables of make_xci_tables: one profile and one γ per element, the
  // span dispersions and the frequency offsets.
  cost.bytes = n * static_cast<double>(sizeof(CrossChannelProfile) + sizeof(double)) +
               static_cast<double>(Nspan) * sizeof(SpanDispersion) + 2.0 * static_cast<double>(Nch) * sizeof(double) +
               parallel::kBytesPerThread * static_cast<double>(threads);
  // Per element: the compensated autocorrelation (55 coefficient pairs of up
  // to 20 terms, about 12 operations each) and the series moments. Per pair:
  // Si, three sines and cosines and the 19 sine moments, or the series.
  const double per_profile = 55.0 * 11.0 * 12.0 + 2.0 * kAutocorrelationTerms * kCrossChannelSeriesTerms;
  const double per_pair = 400.0;
  cost.operations = n * per_profile + pairs * per_pair;
  return cost;
}

}  // namespace nli
