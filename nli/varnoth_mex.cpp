// Varnoth: self-channel interference power of every channel, per span and
// accumulated over the spans, from the fitted power profiles of Quellor.
#include <cstdint>
#include <limits>
#include <string>

#include "host/entry_guard.h"
#include "host/field_reader.h"
#include "host/resource_limits.h"
#include "mex.h"
#include "nli/sci_power.h"

namespace {

const char* const kInvalidInput = "Varnoth_mex:invalidInput";
const std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();

nli::SciFields read_link(const frame::StructView& v) {
  using frame::checked_product;
  using frame::read_doubles;
  using frame::read_scalar;
  nli::SciFields in;
  in.ML_factor = read_doubles(v, "ML_factor", 24, "the correction-factor coefficients, 24");
  in.c = read_scalar(v, "c");
  in.Nspan = static_cast<std::size_t>(frame::read_count(v, "Nspan", kMaxCount));
  const std::size_t S = in.Nspan;
  in.Ls_km = read_doubles(v, "Ls_km", S, "one per span, Nspan");
  in.Nch = static_cast<std::size_t>(frame::read_count(v, "Nch_signal", kMaxCount));
  const std::size_t C = in.Nch;
  const std::size_t n = checked_product(v, S, C, kMaxCount, "Nspan x Nch_signal");
  in.center_signal = read_doubles(v, "center_signal", C, "Nch_signal");
  in.freq_beta = read_scalar(v, "freq_beta");
  in.roll_off = read_doubles(v, "roll_off", C, "Nch_signal");
  in.CH_BR = read_doubles(v, "CH_BR", C, "Nch_signal");
  in.PHI = read_doubles(v, "PHI", C, "Nch_signal");
  in.P_signal_W = read_doubles(v, "P_signal_W", checked_product(v, S + 1, C, SIZE_MAX, "(Nspan+1) x Nch_signal"),
                               "(Nspan+1) x Nch_signal");
  in.beta2_ps_2_per_km = read_doubles(v, "beta2_ps_2_per_km", S, "one per span, Nspan");
  in.beta3_ps_3_per_km = read_doubles(v, "beta3_ps_3_per_km", S, "one per span, Nspan");
  in.beta4_ps_4_per_km = read_doubles(v, "beta4_ps_4_per_km", S, "one per span, Nspan");
  in.n2 = read_doubles(v, "n2", S, "one per span, Nspan");
  in.NA = read_doubles(v, "NA", S, "one per span, Nspan");
  in.a_fiber = read_doubles(v, "a_fiber", S, "one per span, Nspan");
  const std::int64_t deg = frame::read_count(v, "fitting_degree", kMaxCount);
  if (deg < 9)
    frame::fail(v,
                "Field 'fitting_degree' must be 9: the interference integral needs ten coefficients per profile; "
                "it is " +
                    std::to_string(deg) + ".");
  in.fitting_coeffi = read_doubles(v, "fitting_coeffi", checked_product(v, n, 10, SIZE_MAX, "Nspan x Nch_signal x 10"),
                                   "Nspan x Nch_signal x 10 coefficients");
  in.alpha_signal = read_doubles(v, "alpha_signal", n, "Nspan x Nch_signal");
  // Result, kernel inputs, ten coefficient planes and the per-element tables.
  frame::require_memory(v, 8.0 * 40.0 * static_cast<double>(n),
                        "This link (" + std::to_string(S) + " spans x " + std::to_string(C) + " channels)");
  return in;
}

void run(mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 1 || !mxIsStruct(prhs[0])) throw frame::ModuleError{kInvalidInput, "Input must be a struct with fields."};
  const nli::SciFields in = read_link(frame::StructView{prhs[0], kInvalidInput});
  frame::OwnedArray sci(mxCreateDoubleMatrix(in.Nspan, in.Nch, mxREAL));
  if (in.Nspan * in.Nch > 0) nli::compute_sci(in, mxGetPr(sci.get()));
  plhs[0] = sci.release();
}

}  // namespace

extern "C" void mexFunction(int /*nlhs*/, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  auto body = [&] { run(plhs, nrhs, prhs); };
  frame::guarded_entry(kInvalidInput, body);
}
