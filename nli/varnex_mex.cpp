// Varnex: cross-channel interference power of every channel, accumulated over
// the spans and, as a second output, per span, from the fitted power profiles
// of Quellor.
//   [xci, xci_per_span] = Varnex(link), both Nspan x Nch_signal (W).
#include <cstring>
#include <string>

#include "host/entry_guard.h"
#include "host/field_reader.h"
#include "host/interference_fields_reader.h"
#include "host/interference_model_reader.h"
#include "host/link_reader.h"
#include "host/resource_limits.h"
#include "mex.h"
#include "nli/egn_power.h"
#include "nli/xci_power.h"

namespace {

const host::ModuleIdentity kModule{"Varnex", "Varnex:invalidInput", "Varnex:internalError", 2};

// The link as read and the threads of the call.
struct VarnexInput {
  nli::XciFields in;
  host::InterferenceModel model = host::InterferenceModel::kGn;
  const double* format_Phi = nullptr;
  std::size_t threads = 1;
};

VarnexInput read_link(host::LinkReader& r) {
  VarnexInput v;
  nli::XciFields& in = v.in;
  host::read_interference_fields(r, in);
  v.model = host::read_interference_model(r);
  if (v.model == host::InterferenceModel::kEgn) v.format_Phi = host::read_format_phi(r);
  v.threads = r.threads();
  double bytes = 0.0, operations = 0.0;
  std::string size = "This link (" + std::to_string(in.Nspan) + " spans x " + std::to_string(in.Nch) + " channels";
  if (v.model == host::InterferenceModel::kEgn) {
    const nli::EgnCost cost = nli::xci_egn_cost(in.Nspan, in.Nch, host::any_format(v.format_Phi, in.Nch), v.threads);
    bytes = cost.bytes;
    operations = cost.operations;
    size += " with nli_model 'egn'";
  } else {
    const nli::XciCost cost = nli::xci_cost(in.Nspan, in.Nch, v.threads);
    bytes = cost.bytes;
    operations = cost.operations;
  }
  size += ")";
  host::require_memory(r.view(), bytes, size);
  host::require_work(r.view(), operations, size);
  return v;
}

void run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 1 || !mxIsStruct(prhs[0]))
    throw host::ModuleError{kModule.input_error_id, "Input must be the parameter struct returned by Quellor."};
  host::LinkReader reader(prhs[0], kModule.input_error_id);
  const VarnexInput input = read_link(reader);
  const nli::XciFields& in = input.in;
  host::OwnedArray accumulated(mxCreateDoubleMatrix(in.Nspan, in.Nch, mxREAL));
  host::OwnedArray per_span(mxCreateDoubleMatrix(in.Nspan, in.Nch, mxREAL));
  if (in.Nspan * in.Nch > 0) {
    if (input.model == host::InterferenceModel::kEgn)
      nli::compute_xci_egn(in, input.format_Phi, mxGetPr(accumulated.get()), mxGetPr(per_span.get()),
                           input.threads);
    else
      nli::compute_xci(in, mxGetPr(accumulated.get()), mxGetPr(per_span.get()), input.threads);
  }
  host::hand_back(nlhs, plhs, accumulated, per_span);
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  auto body = [&] { run(nlhs, plhs, nrhs, prhs); };
  host::guarded_entry(kModule, nlhs, body);
}
