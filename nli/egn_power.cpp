#include "nli/egn_power.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "contract/contract.h"
#include "nli/egn_integrals.h"
#include "nli/pair_curve.h"
#include "nli/profile_autocorrelation.h"
#include "nli/span_parameters.h"
#include "parallel/thread_pool.h"

namespace nli {

namespace {

constexpr double kFourPiSquared = 39.47841760435743;
constexpr double kSixteen27ths = 16.0 / 27.0;
constexpr double kThirtyTwo27ths = 32.0 / 27.0;
constexpr double kEighty81sts = 80.0 / 81.0;
constexpr double kSixteen81sts = 16.0 / 81.0;

// Ψ = E|x|⁶/(E|x|²)³ − 9·E|x|⁴/(E|x|²)² + 12 of the square-QAM and PSK formats
// against their Φ (Gaussian, 256QAM, 64QAM, 16QAM, QPSK), interpolated
// linearly in between: the sixth-order self-channel term needs it.
double sixth_order_parameter(double phi) {
  static const double kPhi[] = {0.0, 0.6047, 0.619, 0.68, 1.0};
  static const double kPsi[] = {0.0, 1.7345, 1.7968, 2.08, 4.0};
  if (phi <= 0.0) return phi * (kPsi[1] / kPhi[1]);
  for (int j = 1; j < 5; ++j)
    if (phi <= kPhi[j]) return kPsi[j - 1] + (phi - kPhi[j - 1]) * (kPsi[j] - kPsi[j - 1]) / (kPhi[j] - kPhi[j - 1]);
  return kPsi[4];
}

// The spans of channel ch as a link function: its fitted profiles, a at
// frequency offset `offset` from freq_beta, and the given amplitudes.
std::vector<EgnSpan> channel_spans(std::size_t S, const double* Ls_km, const SpanDispersion* disp, double offset,
                                   const double* amplitude) {
  std::vector<EgnSpan> spans(S);
  double zeta = 0.0;
  for (std::size_t s = 0; s < S; ++s) {
    EgnSpan& e = spans[s];
    e.L = 1000.0 * Ls_km[s];
    e.a = kFourPiSquared * effective_beta2(disp[s], offset);
    e.zeta = zeta;
    e.amplitude = amplitude[s];
    zeta += e.a * e.L;
  }
  return spans;
}

void fill_profiles(std::vector<EgnSpan>& spans, std::size_t ch, const double* fits, std::size_t Nspan,
                   std::size_t Nch) {
  for (std::size_t s = 0; s < spans.size(); ++s)
    unit_span_coefficients(spans[s].L, fits + s + ch * Nspan, Nspan * Nch, spans[s].d);
}

// The runs of spans [first, last) at whose starts the channel is lit: a
// channel dark at the start of a span holds nothing there, and what it
// collected before is lost with its signal, so its build-up restarts after.
std::vector<std::pair<std::size_t, std::size_t>> lit_runs(const double* P, std::size_t S) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  std::size_t s = 0;
  while (s < S) {
    while (s < S && P[s] == 0.0) ++s;
    const std::size_t first = s;
    while (s < S && P[s] != 0.0) ++s;
    if (s > first) runs.emplace_back(first, s);
  }
  return runs;
}

// Whether two spans have the same length and profile.
bool same_profile(const EgnSpan& x, const EgnSpan& y) {
  if (x.L != y.L) return false;
  for (int m = 0; m < 10; ++m)
    if (x.d[m] != y.d[m]) return false;
  return true;
}

// Spans [first, last) of a link function, their dispersion accumulated from
// the first of them.
std::vector<EgnSpan> sub_link(const std::vector<EgnSpan>& spans, std::size_t first, std::size_t last) {
  std::vector<EgnSpan> sub(spans.begin() + static_cast<std::ptrdiff_t>(first),
                           spans.begin() + static_cast<std::ptrdiff_t>(last));
  const double start = sub.empty() ? 0.0 : sub[0].zeta;
  for (EgnSpan& e : sub) e.zeta -= start;
  return sub;
}

// The order in which a pool of `workers` should take tasks of the given
// costs: the pool gives each worker a contiguous block of indices, so the
// costliest tasks go first, each to the block with the least cost so far
// that has room. It depends on the costs and the pool size alone; each
// task's result does not depend on where it runs.
std::vector<std::size_t> balanced_order(const std::vector<double>& cost, std::size_t workers) {
  const std::size_t n = cost.size();
  std::vector<std::size_t> by_cost(n);
  for (std::size_t i = 0; i < n; ++i) by_cost[i] = i;
  // A total order (ties by index), so that std::sort, which needs no buffer, is deterministic.
  std::sort(by_cost.begin(), by_cost.end(),
            [&](std::size_t x, std::size_t y) { return cost[x] > cost[y] || (cost[x] == cost[y] && x < y); });
  std::vector<std::vector<std::size_t>> block(workers);
  std::vector<double> load(workers, 0.0);
  for (std::size_t i : by_cost) {
    std::size_t best = workers;
    for (std::size_t w = 0; w < workers; ++w) {
      const std::size_t room = n * (w + 1) / workers - n * w / workers;
      if (block[w].size() < room && (best == workers || load[w] < load[best])) best = w;
    }
    block[best].push_back(i);
    load[best] += cost[i];
  }
  std::vector<std::size_t> order;
  order.reserve(n);
  for (const auto& b : block) order.insert(order.end(), b.begin(), b.end());
  return order;
}

std::vector<SpanDispersion> dispersions(std::size_t S, const double* b2, const double* b3, const double* b4) {
  std::vector<SpanDispersion> d(S);
  for (std::size_t s = 0; s < S; ++s) d[s] = span_dispersion(b2[s], b3[s], b4[s]);
  return d;
}

// γ of every span and channel, element s + ch·Nspan.
std::vector<double> nonlinear_coefficients(const InterferenceFields& in) {
  const std::size_t S = in.Nspan, C = in.Nch;
  std::vector<double> gamma(S * C), g(C);
  for (std::size_t s = 0; s < S; ++s) {
    span_nonlinear_coefficients(in.c, in.n2[s], in.NA[s], in.a_fiber[s], in.center_signal, C, g.data());
    for (std::size_t ch = 0; ch < C; ++ch) gamma[s + ch * S] = g[ch];
  }
  return gamma;
}

// Operations of one profile transform with its phase (the power series at
// small |qL|: up to 36 orders of 10 moments), of one read of a table
// (Hermite interpolation and a division) and of one table cell (9 values).
constexpr double kTransformOperations = 450.0;
constexpr double kTableReadOperations = 30.0;
constexpr double kCellOperations = 9.0 * kTransformOperations;
// Interferers whose terms are computed at once (their terms are kept apart
// until they join the victims' sums in order).
constexpr std::size_t kInterferersAtOnce = 16;
constexpr double kTableCellBytes = 2.0 * sizeof(Complex) + sizeof(double);  // Q, g and, for |F|², R
constexpr double kPackedCellBytes = 4.0 * sizeof(double);
// diagonal_integral's sums, one lane block per span.
constexpr double kDiagonalSumBytes = 8.0 * sizeof(double);

}  // namespace

EgnCost sci_egn_cost(std::size_t Nspan, std::size_t Nch, bool formats, std::size_t threads) {
  const EgnNodeBounds b = egn_node_bounds();
  const double S = static_cast<double>(Nspan), C = static_cast<double>(Nch);
  const double T = static_cast<double>(threads);
  EgnCost cost;
  // Per channel: the Gaussian part over all spans; with a format, the span
  // tables and the two correction integrals.
  double per_channel = b.sci_gaussian * S * kTransformOperations;
  if (formats)
    per_channel += S * (b.table_cells * kCellOperations +
                        (b.self_correction + b.antidiagonal) * kTableReadOperations);
  cost.operations = C * per_channel;
  // The γ table, the channels' costs and order and, per thread, a channel's
  // spans (all of them and a run), amplitudes, partial sums and moments and,
  // with a format, its tables packed for reading (and, where the spans are
  // not alike, unpacked for the antidiagonal term) and the correction terms'
  // sums.
  const double per_span = 2.0 * sizeof(EgnSpan) + 8.0 * sizeof(double) +
                          (formats ? sizeof(OddAntiderivative) + sizeof(PackedAntiderivative) + 20.0 * sizeof(double) +
                                         b.table_cells * (kTableCellBytes + kPackedCellBytes)
                                   : 0.0);
  const double per_thread = S * per_span + parallel::kBytesPerThread;
  cost.bytes = S * C * sizeof(double) + 5.0 * C * sizeof(double) + S * sizeof(SpanDispersion) +
               T * (per_thread + sizeof(std::vector<std::size_t>) + sizeof(double));
  return cost;
}

EgnCost xci_egn_cost(std::size_t Nspan, std::size_t Nch, bool formats, std::size_t threads) {
  const EgnNodeBounds b = egn_node_bounds();
  const double S = static_cast<double>(Nspan), C = static_cast<double>(Nch);
  const double T = static_cast<double>(threads);
  const double pairs = C * (Nch > 0 ? C - 1.0 : 0.0);
  // Cells of a channel-span's tables: |F|² and, with a format, the coherent one.
  const double cells = b.power_table_cells + (formats ? b.table_cells : 0.0);
  EgnCost cost;
  cost.operations = C * S * cells * kCellOperations +
                    pairs * S * (b.cross_gaussian + (formats ? b.diagonal : 0.0)) * kTableReadOperations;
  // Per thread (one interferer each): its spans three times, its tables (the
  // coherent ones twice while they are packed for reading), the pair's
  // sums (the diagonal term's in lanes) and, with a format, the far pairs'
  // curves (the plan, the anchors' terms, their abscissae and ordinates).
  // Shared: γ, the victims' lit runs, the chunk's terms and the sums.
  const double per_thread =
      S * (3.0 * sizeof(EgnSpan) + 4.0 * sizeof(double)) +
      S * (b.power_table_cells * kTableCellBytes + sizeof(OddAntiderivative) + sizeof(std::size_t)) +
      (formats ? S * (b.table_cells * (kTableCellBytes + kPackedCellBytes) + sizeof(OddAntiderivative) +
                      sizeof(PackedAntiderivative) + kDiagonalSumBytes) +
                     C * (S * sizeof(double) + 2.0 * sizeof(double) + sizeof(std::size_t) + 1.0 +
                          sizeof(std::vector<std::size_t>))
               : 0.0) +
      parallel::kBytesPerThread;
  cost.bytes = S * C * sizeof(double) + C * (S + 1.0) * 2.0 * sizeof(std::size_t) +
               C * sizeof(std::vector<std::pair<std::size_t, std::size_t>>) +
               (static_cast<double>(kInterferersAtOnce) + 1.0) * C * S * sizeof(double) + S * sizeof(SpanDispersion) +
               T * per_thread;
  return cost;
}

void compute_sci_egn(const SciFields& in, const double* format_Phi, double* sci, std::size_t threads) {
  const std::size_t S = in.Nspan, C = in.Nch, rows = S + 1;
  if (S == 0 || C == 0) return;
  expect_complete(in);
  LINK_EXPECT(sci != nullptr, "compute_sci_egn: no result array");
  const std::vector<SpanDispersion> disp =
      dispersions(S, in.beta2_ps_2_per_km, in.beta3_ps_3_per_km, in.beta4_ps_4_per_km);
  const std::vector<double> gamma = nonlinear_coefficients(in);
  parallel::ThreadPool pool(threads);
  // A channel's cost: the Gaussian part's panels grow with its phase rate;
  // the format terms (capped tables and panels) cost about the same for
  // every channel, some 10^4 such panels.
  std::vector<double> cost(C);
  for (std::size_t ch = 0; ch < C; ++ch) {
    double rate = 0.0;
    for (std::size_t s = 0; s < S; ++s)
      rate += std::fabs(kFourPiSquared * effective_beta2(disp[s], in.center_signal[ch] - in.freq_beta)) * in.Ls_km[s];
    cost[ch] = rate * 1000.0 * in.CH_BR[ch] * in.CH_BR[ch] / 16.0 + ((format_Phi && format_Phi[ch] != 0.0) ? 1e4 : 0.0);
    if (!std::isfinite(cost[ch])) cost[ch] = 0.0;  // keeps the sort's order strict
  }
  const std::vector<std::size_t> order = balanced_order(cost, pool.size());
  // Each thread's tables, their storage reused from channel to channel.
  std::vector<std::vector<PackedAntiderivative>> table_store(pool.size());
  pool.run(C, [&](std::size_t task, std::size_t worker) {
    const std::size_t ch = order[task];
    const double* P = in.P_signal_W + ch * rows;
    const double B = in.CH_BR[ch];
    std::vector<double> amplitude(S);
    for (std::size_t s = 0; s < S; ++s) amplitude[s] = gamma[s + ch * S] * P[s];
    std::vector<EgnSpan> all =
        channel_spans(S, in.Ls_km, disp.data(), in.center_signal[ch] - in.freq_beta, amplitude.data());
    fill_profiles(all, ch, in.fitting_coeffi, S, C);
    for (std::size_t s = 0; s < S; ++s) sci[s + ch * S] = 0.0;
    const double phi = format_Phi ? format_Phi[ch] : 0.0;
    for (const auto& run : lit_runs(P, S)) {
      const std::vector<EgnSpan> spans = sub_link(all, run.first, run.second);
      const std::size_t n = spans.size();
      std::vector<double> nsr(n), corr(n);
      sci_gaussian_integral(spans, B, nsr.data());
      for (std::size_t s = 0; s < n; ++s) nsr[s] *= kSixteen27ths;
      if (phi != 0.0) {
        double q_top = 0.0;
        for (const EgnSpan& e : spans) q_top = std::fmax(q_top, kSelfChannelReach * std::fabs(e.a) * B * B);
        std::vector<PackedAntiderivative>& tables = table_store[worker];
        packed_self_channel_tables(spans, q_top, tables);
        const double B4 = (B * B) * (B * B);
        std::vector<double> sixth(n);
        self_channel_correction_integrals(spans, tables, B, corr.data(), sixth.data());
        const double psi = sixth_order_parameter(phi);
        for (std::size_t s = 0; s < n; ++s)
          nsr[s] += (psi - phi * phi) * kSixteen81sts * sixth[s] / (B4 * B) - phi * kEighty81sts * corr[s] / B4;
        // Over a chain of alike spans the antidiagonal term reads no table.
        std::vector<OddAntiderivative> unpacked;
        if (!chain_of_alike_spans(spans))
          for (const PackedAntiderivative& t : tables) unpacked.push_back(t.unpacked());
        antidiagonal_integral(spans, unpacked, B, corr.data());
        for (std::size_t s = 0; s < n; ++s) nsr[s] -= phi * kSixteen81sts * corr[s] / B4;
      }
      for (std::size_t s = 0; s < n; ++s) {
        const std::size_t row = run.first + s;
        sci[row + ch * S] = P[row + 1] * nsr[s];
      }
    }
  });
}

void compute_xci_egn(const XciFields& in, const double* format_Phi, double* accumulated, double* per_span,
                     std::size_t threads) {
  const std::size_t S = in.Nspan, C = in.Nch, rows = S + 1;
  if (S == 0 || C == 0) return;
  expect_complete(in);
  LINK_EXPECT(accumulated != nullptr, "compute_xci_egn: no result array");
  const std::vector<SpanDispersion> disp =
      dispersions(S, in.beta2_ps_2_per_km, in.beta3_ps_3_per_km, in.beta4_ps_4_per_km);
  const std::vector<double> gamma = nonlinear_coefficients(in);
  // Far pairs' format terms are read off curves where every victim's γ is
  // the same in all spans (term/γ² then depends on the pair alone).
  bool uniform_gamma = true;
  for (std::size_t i = 0; i < C; ++i)
    for (std::size_t s = 1; s < S; ++s) uniform_gamma = uniform_gamma && gamma[s + i * S] == gamma[i * S];
  // Per interferer: its spans at its own dispersion (for the accumulated
  // length of each span) and the tables of its profiles, read by every victim.
  double span_max = 0.0, rate_max = 0.0;
  for (std::size_t ch = 0; ch < C; ++ch) {
    span_max = std::fmax(span_max, std::fabs(in.center_signal[ch] - in.center_signal[0]));
    rate_max = std::fmax(rate_max, in.CH_BR[ch]);
  }
  std::vector<std::vector<std::pair<std::size_t, std::size_t>>> runs(C);
  for (std::size_t i = 0; i < C; ++i) runs[i] = lit_runs(in.P_signal_W + i * rows, S);
  // Interferers outer: one interferer's tables serve all its victims while
  // they are in cache. A chunk of interferers runs at once, each task
  // writing its victims' terms apart; the terms then join every victim's
  // sum in the order of k whatever the thread count (the same bits).
  const std::size_t chunk = std::min<std::size_t>(C, kInterferersAtOnce);
  std::vector<double> terms(chunk * C * S), nsr_total(S * C, 0.0);
  parallel::ThreadPool pool(threads);
  // Each thread's coherent tables, their storage reused from interferer to interferer.
  std::vector<std::vector<PackedAntiderivative>> table_store(pool.size());
  for (std::size_t k0 = 0; k0 < C; k0 += chunk) {
    const std::size_t count = std::min(chunk, C - k0);
    pool.run(count, [&](std::size_t j, std::size_t worker) {
      const std::size_t k = k0 + j;
      double* term = terms.data() + j * C * S;
      std::fill(term, term + C * S, 0.0);
      const double* P_k = in.P_signal_W + k * rows;
      bool dark = true;
      for (std::size_t s = 0; s < S; ++s) dark = dark && P_k[s] == 0.0;
      if (dark) return;
      std::vector<double> ones(S, 1.0);
      const std::vector<EgnSpan> own =
          channel_spans(S, in.Ls_km, disp.data(), in.center_signal[k] - in.freq_beta, ones.data());
      std::vector<EgnSpan> pair = own;
      fill_profiles(pair, k, in.fitting_coeffi, S, C);
      double q_top = 0.0;
      for (const EgnSpan& e : own) q_top = std::fmax(q_top, 1.5 * std::fabs(e.a) * (span_max + 2.0 * rate_max) * rate_max);
      const double phi = format_Phi ? format_Phi[k] : 0.0;
      std::vector<PackedAntiderivative>& coherent = table_store[worker];
      if (phi != 0.0) packed_coherent_span_tables(pair, q_top, coherent);
      // |F|² depends on a span's length and profile alone: spans alike share a table.
      std::vector<OddAntiderivative> power;
      std::vector<std::size_t> power_of(S);
      for (std::size_t s = 0; s < S; ++s) {
        power_of[s] = power.size();
        for (std::size_t r = 0; r < s; ++r)
          if (same_profile(pair[r], pair[s])) {
            power_of[s] = power_of[r];
            break;
          }
        if (power_of[s] == power.size()) power.push_back(power_span_table(pair[s], q_top));
      }
      const double B_k = in.CH_BR[k];
      std::vector<double> corr(S), G_of(S);
      // The interferer's spans at the pair's mid-frequency dispersion, with
      // the victim's γ; Δ of the pair.
      auto set_pair = [&](std::size_t i) {
        const double mid = 0.5 * (in.center_signal[i] + in.center_signal[k]) - in.freq_beta;
        for (std::size_t s = 0; s < S; ++s) {
          EgnSpan& e = pair[s];
          const double Z = own[s].a != 0.0 ? own[s].zeta / own[s].a : 0.0;
          e.a = kFourPiSquared * effective_beta2(disp[s], mid);
          e.zeta = e.a * Z;
          e.amplitude = gamma[s + i * S] * P_k[s];
        }
        return in.center_signal[k] - in.center_signal[i];
      };
      // The format term of victim i over one of its runs into corr (the
      // tables carry each span's phase from the link's start; within a run
      // every span shares the phase of the spans before it, which leaves
      // |Σ|² as it is; the sums restart at the run's start).
      auto format_term = [&](std::size_t i, double delta, const std::pair<std::size_t, std::size_t>& run) {
        diagonal_integral(pair.data() + run.first, coherent.data() + run.first, run.second - run.first, delta,
                          in.CH_BR[i], B_k, corr.data());
      };
      // Victim i's noise-to-signal ratio over one of its runs less its format correction, from corr.
      auto subtract_format = [&](std::size_t i, const std::pair<std::size_t, std::size_t>& run) {
        double* nsr = term + i * S;
        const double B_i = in.CH_BR[i];
        for (std::size_t s = run.first; s < run.second; ++s)
          nsr[s] -= phi * kEighty81sts * corr[s - run.first] / (B_k * B_k * B_k * B_i);
      };
      // Far victims whose format terms lie on a curve through others' (pair_curve.h).
      const PairCurves plan = phi != 0.0 && uniform_gamma ? plan_pair_curves(k, C, in.center_signal, in.CH_BR, runs)
                                                          : PairCurves{std::vector<char>(C, 1), {}};
      std::vector<double> shape(plan.curves.empty() ? 0 : C * S, 0.0);  // term/γ² of the anchors
      for (std::size_t i = 0; i < C; ++i) {
        if (i == k) continue;
        double* nsr = term + i * S;
        const double B_i = in.CH_BR[i];
        const double delta = set_pair(i);
        // The Gaussian integral of a span depends on its table, length and a
        // alone: spans alike take it from the first of them (the same bits).
        std::fill(G_of.begin(), G_of.end(), NAN);
        auto gaussian = [&](std::size_t s) {
          for (std::size_t r = 0; r < s; ++r)
            if (!std::isnan(G_of[r]) && power_of[r] == power_of[s] && pair[r].a == pair[s].a) return G_of[s] = G_of[r];
          return G_of[s] = cross_gaussian_integral(pair[s], power[power_of[s]], delta, B_i, B_k);
        };
        for (const auto& run : runs[i]) {
          double running = 0.0;
          for (std::size_t s = run.first; s < run.second; ++s) {
            if (P_k[s] != 0.0) {
              const double G = gaussian(s);
              const double gm = gamma[s + i * S];
              running += kThirtyTwo27ths * (gm * gm) * (P_k[s] * P_k[s]) / (B_k * B_k * B_i) * G;
            }
            nsr[s] += running;
          }
          if (phi != 0.0 && plan.computed[i]) {
            format_term(i, delta, run);
            subtract_format(i, run);
            const double g2 = gamma[i * S] * gamma[i * S];
            if (!shape.empty())
              for (std::size_t s = run.first; s < run.second; ++s) shape[s + i * S] = corr[s - run.first] / g2;
          }
        }
      }
      // The other victims of each curve: log(term/γ²) against log|Δ| through
      // the anchors around them, span by span (a term not positive and
      // finite at those anchors is worked out instead). The anchors'
      // abscissae and logarithms are taken once per curve, span-major.
      std::vector<double> x, y;
      std::vector<char> readable_at(S);
      for (const std::vector<std::size_t>& curve : plan.curves) {
        x.clear();
        for (std::size_t i : curve)
          if (plan.computed[i]) x.push_back(std::log(std::fabs(in.center_signal[k] - in.center_signal[i])));
        const std::size_t n = x.size();
        y.assign(S * n, 0.0);
        for (std::size_t s = 0; s < S; ++s) {
          readable_at[s] = 1;
          std::size_t j = 0;
          for (std::size_t a : curve)
            if (plan.computed[a]) {
              const double v = shape[s + a * S];
              readable_at[s] = readable_at[s] && v > 0.0 && std::isfinite(v);
              y[s * n + j++] = std::log(v);
            }
        }
        for (std::size_t i : curve) {
          if (plan.computed[i]) continue;
          const double g2 = gamma[i * S] * gamma[i * S];
          const double at = std::log(std::fabs(in.center_signal[k] - in.center_signal[i]));
          for (const auto& run : runs[i]) {
            bool readable = true;
            for (std::size_t s = run.first; s < run.second; ++s) readable = readable && readable_at[s];
            if (readable)
              for (std::size_t s = run.first; s < run.second; ++s)
                corr[s - run.first] = g2 * std::exp(curve_at(x.data(), y.data() + s * n, n, at));
            else
              format_term(i, set_pair(i), run);
            subtract_format(i, run);
          }
        }
      }
    });
    for (std::size_t j = 0; j < count; ++j)
      for (std::size_t e = 0; e < S * C; ++e) nsr_total[e] += terms[j * C * S + e];
  }
  for (std::size_t i = 0; i < C; ++i) {
    const double* P = in.P_signal_W + i * rows;
    for (std::size_t s = 0; s < S; ++s) {
      const std::size_t e = s + i * S;
      accumulated[e] = P[s] == 0.0 ? 0.0 : P[s + 1] * nsr_total[e];
      if (per_span) {
        const double before = s == 0 || P[s] == 0.0 ? 0.0 : P[s + 1] * nsr_total[e - 1];
        per_span[e] = accumulated[e] - before;
      }
    }
  }
}

}  // namespace nli
