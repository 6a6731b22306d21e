#include "ase/ase_link.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "ase/amplifier.h"
#include "contract/contract.h"
#include "parallel/thread_pool.h"
#include "physics/channels.h"
#include "physics/raman.h"

namespace ase {

namespace {

AmplifierChain amplifier_chain(const AseFields& in) {
  AmplifierChain chain;
  chain.Ns = in.Ns;
  chain.Nspan = in.Nspan;
  chain.P_signal_W = in.P_signal_W;
  chain.extra_loss = in.extra_loss;
  chain.NF_dB = in.NF_dB;
  chain.Nch_per_band = in.Nch_per_band;
  chain.Nband = in.Nband;
  chain.center_signal = in.center_signal;
  chain.CH_BR = in.CH_BR;
  chain.h_Planck = in.h_Planck;
  return chain;
}

// What the glue hands over: every array the counts make the core read, and a
// profile of at least one row for every span.
void expect_complete(const AseFields& in) {
  LINK_EXPECT(in.profiles.size() == in.Nspan && in.gain_curves.rows >= in.Nspan,
              "compute_ase: a profile and a gain curve for every span");
  for (const SpanProfile& p : in.profiles)
    LINK_EXPECT(p.data != nullptr && p.rows >= 1, "compute_ase: an empty span profile");
  LINK_EXPECT(in.Nspan == 0 || (in.a_fiber && in.NA && in.freq_Raman && in.gain_curves.gain && in.gain_curves.shift),
              "compute_ase: a per-span array is missing");
  LINK_EXPECT(in.Ns == 0 || (in.CH_BR && in.center_signal && in.P_signal_W), "compute_ase: a per-signal array is missing");
  LINK_EXPECT(in.Nspan * in.Ns == 0 || (in.alpha_signal && in.extra_loss && in.NF_dB),
              "compute_ase: a span-by-signal array is missing");
  LINK_EXPECT(in.Np == 0 || (in.freq_pump_Hz && (in.Nspan == 0 || in.alpha_pump)),
              "compute_ase: a per-pump array is missing");
  LINK_EXPECT(in.Nband <= 0 || in.Nch_per_band, "compute_ase: the band sizes are missing");
}

}  // namespace

AseOutputs compute_ase(const AseFields& in, Evaluation how, std::size_t threads) {
  expect_complete(in);
  const std::size_t Ns = in.Ns, Np = in.Np, N = Ns + Np, S = in.Nspan;

  // Per call: channel frequencies, occupancy, doubled attenuation, bandwidths
  // (none for the pumps), the gain curve of every span.
  const std::vector<double> freq_all = physics::signals_then_pumps(in.center_signal, Ns, in.freq_pump_Hz, Np);
  const std::vector<double> alpha_power = physics::signals_then_pumps(in.alpha_signal, Ns, in.alpha_pump, Np, S, 2.0);
  std::vector<double> noise_bw(N, 0.0);
  for (std::size_t k = 0; k < Ns; ++k) noise_bw[k] = in.CH_BR[k];
  std::vector<physics::GainCurveRow> curves;
  for (std::size_t s = 0; s < S; ++s) curves.push_back(physics::gain_curve_row(in.gain_curves, s));
  const std::vector<double> theta = thermal_occupancy_matrix(N, freq_all.data(), in.h_Planck, in.k_Boltz, in.T_room);
  const physics::FrequencyMatrices freq = physics::frequency_matrices(N, freq_all.data());
  const std::vector<double> A0(N, 0.0);

  const AmplifierChain chain = amplifier_chain(in);
  AseOutputs out;
  out.raman.assign(S * Ns, 0.0);
  out.amplifier.assign(S * Ns, 0.0);

  // The Raman ASE at the end of every span. Spans are independent: they are
  // propagated side by side, each wholly by one thread.
  std::vector<double> Aend_all(S * Ns);
  parallel::ThreadPool pool(std::min(std::max<std::size_t>(threads, 1), std::max<std::size_t>(S, 1)));
  struct SpanWork {
    std::vector<double> alpha, Rec;
  };
  std::vector<SpanWork> work(pool.size());
  pool.run(S, [&](std::size_t s, std::size_t worker) {
    LINK_EXPECT(s < S && worker < work.size(), "compute_ase: a span or worker out of the pool's range");
    SpanWork& w = work[worker];
    w.alpha.resize(N);
    const std::vector<double> K = physics::raman_coupling_matrix(
        N, freq_all.data(), freq, in.c, physics::Fibre{in.a_fiber[s], in.NA[s]}, in.freq_Raman[s], curves[s].curve());
    for (std::size_t k = 0; k < N; ++k) w.alpha[k] = alpha_power[s + k * S];

    const SpanProfile& profile = in.profiles[s];
    const std::size_t R = profile.rows;
    SpanData span;
    span.N = N;
    span.R = R;
    span.Pprof = profile.data;
    span.K = K.data();
    span.Theta = theta.data();
    span.alpha = w.alpha.data();
    span.h = in.h_Planck;
    span.nu = freq_all.data();
    span.B = noise_bw.data();
    span.dz = in.deltaz;
    if (w.Rec.capacity() < R * N) std::vector<double>().swap(w.Rec);  // let go before growing
    w.Rec.assign(R * N, 0.0);
    propagate_ase(profile.data + N * R, A0.data(), span, w.Rec.data(), how);
    for (std::size_t j = 0; j < Ns; ++j) Aend_all[s * Ns + j] = w.Rec[(R - 1) + j * R];
  });

  // The amplifiers and the accumulation, in span order.
  std::vector<double> Psig_end(Ns), Pamp(Ns), PR(Ns);
  for (std::size_t s = 0; s < S; ++s) {
    const SpanProfile& profile = in.profiles[s];
    const std::size_t R = profile.rows;
    for (std::size_t j = 0; j < Ns; ++j) Psig_end[j] = profile.data[(R - 1) + j * R];
    const SpanNoise noise{Pamp.data(), PR.data()};
    amplifier_step(chain, s, SpanEnd{Psig_end.data(), Aend_all.data() + s * Ns}, noise);
    accumulate_span(chain, s, noise, out.raman.data(), out.amplifier.data());
  }
  return out;
}

CallEstimate estimate_call(const AseFields& in, std::size_t threads, Evaluation how) {
  const double n = static_cast<double>(in.Ns + in.Np), ns = static_cast<double>(in.Ns),
               spans = static_cast<double>(in.Nspan), lanes = 8.0;
  const double padded = std::ceil(n / lanes) * lanes;
  const double together =
      static_cast<double>(std::min(std::max<std::size_t>(threads, 1), std::max<std::size_t>(in.Nspan, 1)));
  CallEstimate e;
  e.output_bytes = 8.0 * 2.0 * spans * ns;

  const double steps = static_cast<double>(kSpanSteps) + 1.0;
  std::vector<double> rows_of;
  for (const SpanProfile& p : in.profiles) {
    const double rows = static_cast<double>(p.rows);
    rows_of.push_back(rows);
    // Row sums of every profile row the steps read (at most two per step),
    // four derivatives per step, the coupling matrix.
    const double read = std::fmin(rows, 2.0 * steps + 1.0);
    e.operations += (how == Evaluation::row_sums ? 4.0 * n * n * read + steps * 4.0 * 6.0 * n
                                                 : steps * 4.0 * (4.0 * n * n + 6.0 * n)) +
                    steps * 12.0 * n + 40.0 * n * n;
  }
  // The threads hold the rows of at most the `together` longest spans.
  std::sort(rows_of.begin(), rows_of.end(), std::greater<double>());
  double rows_held = 0.0;
  for (std::size_t t = 0; t < rows_of.size() && static_cast<double>(t) < together; ++t) rows_held += rows_of[t];

  // Per call: frequencies, bandwidths, start state, attenuation, occupancy,
  // the four frequency matrices, both results, the span-end ASE and the
  // amplifier step's arrays.
  const double per_call = 4.0 * n + spans * n + 5.0 * n * n + 3.0 * spans * ns + 3.0 * ns;
  // Per thread: the gain curve, attenuation, the coupling matrix (three N×N
  // while it is built), the propagation's state and scratch, with row sums
  // also its padded couplings and the sums of a run of rows; per row held,
  // the recorded ASE and, with row sums, the row index.
  const double gain = 2.0 * static_cast<double>(in.gain_curves.cols);
  double per_thread = gain + n + 3.0 * n * n + 6.0 * n;
  double per_row = n;
  if (how == Evaluation::row_sums) {
    per_thread += 2.0 * padded * n + n + 64.0 * padded + lanes * n;
    per_row += 4.0;  // the row index: a slot per row, the read rows as they grow
  }
  e.working_bytes =
      8.0 * (per_call + together * per_thread + rows_held * per_row) + parallel::kBytesPerThread * together;
  return e;
}

}  // namespace ase
