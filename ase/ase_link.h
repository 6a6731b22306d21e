// Host-free core of the ASE module: the distributed Raman ASE and the band
// amplifiers' ASE of every signal, accumulated over the spans of a link.
#ifndef LINK_TOOLKIT_ASE_LINK_H
#define LINK_TOOLKIT_ASE_LINK_H

#include <cstddef>
#include <vector>

#include "ase/ase_propagation.h"
#include "physics/gain_curve.h"

namespace ase {

// Sampled power profile of one span: rows x (N+1), column-major; columns
// 0 .. N-1 hold the channel powers (W), column N the positions z (m).
struct SpanProfile {
  const double* data = nullptr;
  std::size_t rows = 0;  // at least 1
};

// The link as read from the parameter struct: counts and column-major arrays,
// each at least as long as its use below requires.  Channel order: the Ns
// signals, then the Np pumps.
struct AseFields {
  std::size_t Ns = 0, Np = 0, Nspan = 0;
  double k_Boltz = 0.0, h_Planck = 0.0, T_room = 0.0, c = 0.0, deltaz = 0.0;
  std::vector<SpanProfile> profiles;      // Nspan
  const double* a_fiber = nullptr;        // Nspan
  const double* NA = nullptr;             // Nspan
  const double* freq_Raman = nullptr;     // Nspan
  const double* alpha_signal = nullptr;   // Nspan x Ns, amplitude rates (1/m)
  const double* alpha_pump = nullptr;     // Nspan x Np
  const double* CH_BR = nullptr;          // Ns
  const double* center_signal = nullptr;  // Ns
  const double* freq_pump_Hz = nullptr;   // Np
  const double* P_signal_W = nullptr;     // (Nspan+1) x Ns
  const double* extra_loss = nullptr;     // Nspan x Ns, linear
  const double* NF_dB = nullptr;          // Nspan x Ns
  physics::GainCurveTable gain_curves;    // C_R and freq_C_R, a row per span
  const double* Nch_per_band = nullptr;   // Nband
  int Nband = 0;
};

// Both outputs, Nspan x Ns, element (s, j) at s + j*Nspan.
struct AseOutputs {
  std::vector<double> raman;      // accumulated distributed Raman ASE (W)
  std::vector<double> amplifier;  // accumulated amplifier ASE (W)
};

// The ASE of every span is propagated with up to `threads` threads, spans side
// by side; the amplifiers and the accumulation follow in span order. The
// outputs are the same for every thread count, bit for bit. No host function
// is called.
AseOutputs compute_ase(const AseFields& in, Evaluation how = Evaluation::row_sums, std::size_t threads = 1);

// What a call of compute_ase with these fields and thread count needs: the
// two Nspan x Ns host arrays the caller fills from the result, the bytes the
// call itself allocates at most (the per-call arrays and results, and for
// every span propagated at once its coupling matrix, recorded ASE and the
// propagation's row sums) and an upper estimate of its arithmetic
// operations.
struct CallEstimate {
  double output_bytes = 0.0;
  double working_bytes = 0.0;
  double operations = 0.0;
};
CallEstimate estimate_call(const AseFields& in, std::size_t threads, Evaluation how = Evaluation::row_sums);

}  // namespace ase

#endif
