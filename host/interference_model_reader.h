// Glue side of both interference modules: the optional choice of model,
// nli_model ('gn' when left out, or 'egn'), and the per-channel format
// parameter format_Phi that the 'egn' model reads.
#ifndef LINK_TOOLKIT_INTERFERENCE_MODEL_READER_H
#define LINK_TOOLKIT_INTERFERENCE_MODEL_READER_H

#include <cmath>
#include <string>

#include "host/field_reader.h"
#include "host/link_reader.h"
#include "host/option_reader.h"
#include "mex.h"

namespace host {

enum class InterferenceModel { kGn, kEgn };

// 'gn' (also when left out or empty) or 'egn', with the message every
// optional choice of the toolkit gives.
inline InterferenceModel read_interference_model(LinkReader& r) {
  return read_choice(r.view(), "nli_model", {"gn", "egn"}, 0) == 1 ? InterferenceModel::kEgn
                                                                         : InterferenceModel::kGn;
}

// Null when format_Phi is left out (every channel Gaussian); otherwise one
// value per signal, each finite and at most 1 (Φ = 2 − E|x|⁴/(E|x|²)²).
inline const double* read_format_phi(LinkReader& r) {
  if (mxGetField(r.view().s, 0, "format_Phi") == nullptr) return nullptr;
  const double* phi = r.per_signal("format_Phi", finite("format parameters"));
  for (std::size_t ch = 0; ch < r.signals(); ++ch) {
    if (!(std::isfinite(phi[ch]) && phi[ch] <= 1.0))
      r.fail("Field 'format_Phi' must hold Φ = 2 − E|x|⁴/(E|x|²)² of every signal, a finite value of at most 1 "
             "(QPSK 1, 16QAM 0.68, 64QAM 0.619, Gaussian 0); element " +
             std::to_string(ch + 1) + " is " + number_text(phi[ch]) + ".");
  }
  return phi;
}

// Whether some channel is not Gaussian (Φ != 0): the 'egn' corrections run.
inline bool any_format(const double* format_Phi, std::size_t Nch) {
  if (format_Phi == nullptr) return false;
  for (std::size_t ch = 0; ch < Nch; ++ch)
    if (format_Phi[ch] != 0.0) return true;
  return false;
}

}  // namespace host

#endif
