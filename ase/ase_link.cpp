#include "ase/ase_link.h"

#include "ase/amplifier.h"
#include "physics/raman.h"

namespace ase {

namespace {

AmplifierChain amplifier_chain(const LinkFields& in) {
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

}  // namespace

AseOutputs compute_ase(const LinkFields& in, Evaluation how) {
  const std::size_t Ns = in.Ns, Np = in.Np, N = Ns + Np, S = in.Nspan;

  // Per call: channel frequencies, occupancy, doubled attenuation, bandwidths.
  std::vector<double> freq_all(N), alpha_power(S * N), noise_bw(N, 0.0);
  for (std::size_t k = 0; k < N; ++k) {
    const bool signal = k < Ns;
    const std::size_t col = signal ? k : k - Ns;
    freq_all[k] = signal ? in.center_signal[col] : in.freq_pump_Hz[col];
    if (signal) noise_bw[k] = in.CH_BR[col];
    const double* alpha = signal ? in.alpha_signal : in.alpha_pump;
    for (std::size_t s = 0; s < S; ++s) alpha_power[s + k * S] = 2.0 * alpha[s + col * S];
  }
  const std::vector<double> theta = thermal_occupancy_matrix(N, freq_all.data(), in.h_Planck, in.k_Boltz, in.T_room);
  const physics::FrequencyMatrices freq = physics::frequency_matrices(N, freq_all.data());
  const std::vector<double> A0(N, 0.0);

  const AmplifierChain chain = amplifier_chain(in);
  AseOutputs out;
  out.raman.assign(S * Ns, 0.0);
  out.amplifier.assign(S * Ns, 0.0);

  const std::size_t n = in.gain_cols;
  std::vector<double> ys(n), xs(n), alpha(N), Psig_end(Ns), Aend(Ns), Pamp(Ns), PR(Ns), Rec;
  for (std::size_t s = 0; s < S; ++s) {
    for (std::size_t j = 0; j < n; ++j) {
      ys[j] = in.C_R[s + j * in.gain_rows];
      xs[j] = in.freq_C_R[s + j * in.gain_rows];
    }
    const std::vector<double> K = physics::raman_coupling_matrix(N, freq_all.data(), freq, in.c, in.a_fiber[s],
                                                                 in.NA[s], in.freq_Raman[s], ys.data(), xs.data(), n);
    for (std::size_t k = 0; k < N; ++k) alpha[k] = alpha_power[s + k * S];

    const SpanProfile& profile = in.profiles[s];
    const std::size_t R = profile.rows;
    SpanData span;
    span.N = N;
    span.R = R;
    span.Pprof = profile.data;
    span.K = K.data();
    span.Theta = theta.data();
    span.alpha = alpha.data();
    span.h = in.h_Planck;
    span.nu = freq_all.data();
    span.B = noise_bw.data();
    span.dz = in.deltaz;
    Rec.assign(R * N, 0.0);
    propagate_ase(profile.data + N * R, A0.data(), span, Rec.data(), how);

    for (std::size_t j = 0; j < Ns; ++j) {
      Psig_end[j] = profile.data[(R - 1) + j * R];
      Aend[j] = Rec[(R - 1) + j * R];
    }
    const SpanNoise noise{Pamp.data(), PR.data()};
    amplifier_step(chain, s, SpanEnd{Psig_end.data(), Aend.data()}, noise);
    accumulate_span(chain, s, noise, out.raman.data(), out.amplifier.data());
  }
  return out;
}

}  // namespace ase
