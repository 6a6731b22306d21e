// Varnoth: self-channel interference power of every channel, per span and
// accumulated over the spans, from the fitted power profiles of Quellor.
#include <string>

#include "host/entry_guard.h"
#include "host/field_reader.h"
#include "host/link_reader.h"
#include "host/resource_limits.h"
#include "mex.h"
#include "nli/interference_kernel.h"
#include "nli/sci_power.h"

namespace {

const frame::ModuleIdentity kModule{"Varnoth", "Varnoth_mex:invalidInput", "Varnoth:internalError"};

// The fitted profiles as Quellor returns them: Nspan x Nch_signal x planes,
// at least the ten planes of a degree-9 polynomial.  A mismatch means the
// struct changed after Quellor ran; reading on would mix up channels.
const double* read_fits(frame::LinkReader& r) {
  const std::size_t S = r.spans(), C = r.signals();
  const double* fits = frame::read_doubles(r.view(), "fitting_coeffi", 0, "");
  const mxArray* f = frame::require_field(r.view(), "fitting_coeffi");
  const mwSize ndims = mxGetNumberOfDimensions(f);
  const mwSize* dims = mxGetDimensions(f);
  std::size_t planes = 1;
  for (mwSize d = 2; d < ndims; ++d) planes *= static_cast<std::size_t>(dims[d]);
  if (static_cast<std::size_t>(dims[0]) != S || static_cast<std::size_t>(dims[1]) != C ||
      planes < nli::kProfileCoefficients) {
    std::string shape = std::to_string(dims[0]);
    for (mwSize d = 1; d < ndims; ++d) shape += " x " + std::to_string(dims[d]);
    r.fail("Field 'fitting_coeffi' must be Nspan x Nch_signal x 10 or more, " + std::to_string(S) + " x " +
           std::to_string(C) + " x 10 or more, as Quellor returns it for this struct; it is " + shape + ".");
  }
  return fits;
}

nli::SciFields read_link(frame::LinkReader& r) {
  const frame::StructView& v = r.view();
  nli::SciFields in;
  in.ML_factor = frame::read_doubles(v, "ML_factor", 24, "the correction-factor coefficients, 24");
  in.c = r.scalar("c");
  in.Nspan = r.spans();
  in.Ls_km = r.span_lengths_km("Ls_km");
  in.Nch = r.signals();
  in.center_signal = r.per_signal("center_signal");
  in.freq_beta = r.scalar("freq_beta");
  in.roll_off = r.per_signal("roll_off");
  in.CH_BR = r.per_signal("CH_BR");
  in.PHI = r.per_signal("PHI");
  in.P_signal_W = r.launch_by_signal("P_signal_W");
  in.beta2_ps_2_per_km = r.per_span("beta2_ps_2_per_km");
  in.beta3_ps_3_per_km = r.per_span("beta3_ps_3_per_km");
  in.beta4_ps_4_per_km = r.per_span("beta4_ps_4_per_km");
  in.n2 = r.per_span("n2");
  in.NA = r.per_span("NA");
  in.a_fiber = r.per_span("a_fiber");
  const std::size_t deg = r.count("fitting_degree");
  if (deg < 9)
    r.fail(
        "Field 'fitting_degree' must be at least 9: the interference integral reads the ten coefficients of a "
        "degree-9 profile polynomial; it is " +
        std::to_string(deg) + ".");
  in.fitting_coeffi = read_fits(r);
  in.alpha_signal = r.span_by_signal("alpha_signal");
  frame::require_memory(v, nli::sci_working_set_bytes(in.Nspan, in.Nch),
                        "This link (" + std::to_string(in.Nspan) + " spans x " + std::to_string(in.Nch) + " channels)");
  return in;
}

void run(mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 1 || !mxIsStruct(prhs[0]))
    throw frame::ModuleError{kModule.input_error_id, "Input must be a struct with fields."};
  frame::LinkReader reader(prhs[0], kModule.input_error_id);
  const nli::SciFields in = read_link(reader);
  frame::OwnedArray sci(mxCreateDoubleMatrix(in.Nspan, in.Nch, mxREAL));
  if (in.Nspan * in.Nch > 0) nli::compute_sci(in, mxGetPr(sci.get()));
  plhs[0] = sci.release();
}

}  // namespace

extern "C" void mexFunction(int /*nlhs*/, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  auto body = [&] { run(plhs, nrhs, prhs); };
  frame::guarded_entry(kModule, body);
}
