// Varnoth: self-channel interference power of every channel, accumulated over
// the spans, from the fitted power profiles of Quellor.
//   [sci, sci_link] = Varnoth(link), both Nspan x Nch_signal (W); row s of
//   sci_link is the last row of sci for the link of the first s spans.
#include <algorithm>
#include <string>

#include "host/entry_guard.h"
#include "host/field_reader.h"
#include "host/interference_fields_reader.h"
#include "host/interference_model_reader.h"
#include "host/link_reader.h"
#include "host/resource_limits.h"
#include "mex.h"
#include "nli/egn_power.h"
#include "nli/sci_power.h"

namespace {

const host::ModuleIdentity kModule{"Varnoth", "Varnoth_mex:invalidInput", "Varnoth:internalError", 2};

// The link as read, the model and the threads of the call.
struct VarnothInput {
  nli::SciFields in;
  host::InterferenceModel model = host::InterferenceModel::kGn;
  const double* format_Phi = nullptr;
  std::size_t threads = 1;
};

// The fitted factor J = (ML(23)·r + 1)·((ML(9) + ML(10)·…) + (…)·ML(12)·…) is 1
// exactly when these four coefficients are 0, 1, 0 and 0.
bool neutral_correction_factor(const double* ML) {
  return ML[22] == 0.0 && ML[8] == 1.0 && ML[9] == 0.0 && ML[11] == 0.0;
}

VarnothInput read_link(host::LinkReader& r) {
  VarnothInput v;
  nli::SciFields& in = v.in;
  in.ML_factor = host::read_shaped(r.view(), "ML_factor", 1, 24, "the correction-factor coefficients");
  host::require_values(r.view(), "ML_factor", in.ML_factor, 1, 24, host::finite("coefficients"));
  v.model = host::read_interference_model(r);
  if (v.model == host::InterferenceModel::kEgn) {
    if (!neutral_correction_factor(in.ML_factor))
      r.fail("Field 'ML_factor' must be the neutral factor (zeros with ML_factor(9) = 1) when nli_model is "
             "'egn': the fitted correction factor belongs to the 'gn' closed form.");
    v.format_Phi = host::read_format_phi(r);
    v.threads = r.threads();
  }
  host::read_interference_fields(r, in);
  in.roll_off = r.per_signal("roll_off", host::non_negative("roll-off factors"));
  in.PHI = r.per_signal("PHI", host::finite("format parameters"));
  in.alpha_signal = r.span_by_signal("alpha_signal", host::non_negative("attenuation coefficients in 1/m"));
  const std::string size = "This link (" + std::to_string(in.Nspan) + " spans x " + std::to_string(in.Nch) + " channels";
  if (v.model == host::InterferenceModel::kEgn) {
    const nli::EgnCost cost = nli::sci_egn_cost(in.Nspan, in.Nch, host::any_format(v.format_Phi, in.Nch), v.threads);
    host::require_memory(r.view(), cost.bytes, size + " with nli_model 'egn')");
    host::require_work(r.view(), cost.operations, size + " with nli_model 'egn')");
  } else {
    host::require_memory(r.view(), nli::sci_working_set_bytes(in.Nspan, in.Nch), size + ")");
  }
  return v;
}

void run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 1 || !mxIsStruct(prhs[0]))
    throw host::ModuleError{kModule.input_error_id, "Input must be a struct with fields."};
  host::LinkReader reader(prhs[0], kModule.input_error_id);
  const VarnothInput input = read_link(reader);
  const nli::SciFields& in = input.in;
  const bool per_link = nlhs >= 2;
  host::OwnedArray sci(mxCreateDoubleMatrix(in.Nspan, in.Nch, mxREAL));
  host::OwnedArray sci_link(mxCreateDoubleMatrix(per_link ? in.Nspan : 0, per_link ? in.Nch : 0, mxREAL));
  if (in.Nspan * in.Nch > 0) {
    if (input.model == host::InterferenceModel::kEgn) {
      // Row s of the 'egn' result is already the SCI of the first s spans.
      nli::compute_sci_egn(in, input.format_Phi, mxGetPr(sci.get()), input.threads);
      if (per_link) std::copy(mxGetPr(sci.get()), mxGetPr(sci.get()) + in.Nspan * in.Nch, mxGetPr(sci_link.get()));
    } else {
      nli::compute_sci(in, mxGetPr(sci.get()), per_link ? mxGetPr(sci_link.get()) : nullptr);
    }
  }
  host::hand_back(nlhs, plhs, sci, sci_link);
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  auto body = [&] { run(nlhs, plhs, nrhs, prhs); };
  host::guarded_entry(kModule, nlhs, body);
}
