// Quellor: power profiles of every signal and pump along every span, and the
// polynomial fits of the signals' normalised profiles.  Returns a copy of the
// parameter struct with SPPs_z and fitting_coeffi set.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "host/entry_guard.h"
#include "host/field_reader.h"
#include "host/link_reader.h"
#include "host/option_reader.h"
#include "host/resource_limits.h"
#include "mex.h"
#include "power_profile/power_profile_link.h"

namespace {

const host::ModuleIdentity kModule{"Quellor", "Quellor_mex:InvalidInput", "Quellor:internalError", 1};

// The link as read, with the sample count of every span and the threads.
struct QuellorInput {
  power_profile::ProfileFields in;
  std::vector<std::size_t> nz;
  std::size_t threads = 1;
};

QuellorInput read_link(host::LinkReader& r) {
  QuellorInput q;
  power_profile::ProfileFields& in = q.in;
  in.Ns = r.signals();
  in.Np = r.pumps();
  in.c = r.scalar("c", host::positive("speeds of light in m/s"));
  in.deltaz = r.spacing("deltaz");
  in.Nspan = r.spans();
  in.deg = static_cast<int>(r.count("fitting_degree"));
  const std::size_t N = r.channels();

  in.a_fiber = r.per_span("a_fiber", host::positive("core radii in m"));
  in.NA = r.per_span("NA", host::positive("numerical apertures"));
  in.Ls_km = r.span_lengths_km("Ls_km");
  in.center_signal = r.per_signal("center_signal", host::positive("frequencies in Hz"));
  in.freq_pump_Hz = r.per_pump("freq_pump_Hz", host::positive("frequencies in Hz"));
  in.P_signal_W = r.launch_by_signal("P_signal_W");
  in.P_pump_W = r.launch_by_pump("P_pump_W");
  in.alpha_signal = r.span_by_signal("alpha_signal", host::non_negative("attenuation coefficients in 1/m"));
  in.alpha_pump = r.span_by_pump("alpha_pump", host::non_negative("attenuation coefficients in 1/m"));
  in.direction_signal = r.per_signal("direction_signal", host::sign("directions"));
  in.direction_pump = r.per_pump("direction_pump", host::sign("directions"));
  in.freq_Raman = r.per_span("freq_Raman", host::positive("frequencies in Hz"));
  in.gain_curves = r.gain_curves();
  q.threads = r.threads();
  in.solver = host::read_choice(r.view(), "solver", {"ramp", "converged"}, 0) == 1
                  ? power_profile::SolverKind::converged
                  : power_profile::SolverKind::ramp;
  in.solver_tol_dB = host::read_optional_positive(r.view(), "solver_tol_dB", "tolerance in dB", in.solver_tol_dB);

  q.nz.resize(in.Nspan);
  double largest = 0.0;
  for (std::size_t s = 0; s < in.Nspan; ++s) {
    const double samples = power_profile::span_samples(in.Ls_km[s], in.deltaz);
    if (!(samples <= static_cast<double>(host::kMaxCount)))
      r.fail("Span " + std::to_string(s + 1) + " would need " + host::number_text(samples) +
             " samples (Ls_km*1000/deltaz + 1); at most " + std::to_string(host::kMaxCount) + " are possible.");
    q.nz[s] = static_cast<std::size_t>(samples);
    // Fewer samples than coefficients leave the fit's normal equations singular.
    const std::size_t terms = static_cast<std::size_t>(in.deg) + 1;
    if (in.Ns > 0 && q.nz[s] < terms)
      r.fail("Span " + std::to_string(s + 1) + " has " + std::to_string(q.nz[s]) +
             " samples (Ls_km*1000/deltaz + 1); the degree-" + std::to_string(in.deg) + " fit of its profiles needs at least " +
             std::to_string(terms) + ": choose a smaller deltaz or a lower fitting_degree.");
    largest = samples > largest ? samples : largest;
  }
  const power_profile::CallEstimate cost = power_profile::estimate_call(in, q.nz.data(), q.threads);
  host::require_memory(r.view(), cost.output_bytes + cost.working_bytes,
                        "This link (" + std::to_string(in.Nspan) + " spans, " + std::to_string(N) +
                            " channels, up to " + host::number_text(largest) + " samples per span)");
  host::require_work(r.view(), cost.operations,
                      "Solving this link (" + std::to_string(in.Nspan) + " spans, " + std::to_string(N) + " channels)");
  return q;
}

// Replaces or adds field `name` of `s`, releasing the value it held.
void store_field(mxArray* s, const char* name, host::OwnedArray value) {
  if (mxGetField(s, 0, name) == nullptr) mxAddField(s, name);
  mxArray* old = mxGetField(s, 0, name);
  mxSetField(s, 0, name, value.release());
  mxDestroyArray(old);
}

void run(mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 1 || !mxIsStruct(prhs[0])) throw host::ModuleError{kModule.input_error_id, "Input must be a struct."};
  host::LinkReader reader(prhs[0], kModule.input_error_id);
  const QuellorInput link = read_link(reader);
  const power_profile::ProfileFields& in = link.in;
  const std::size_t N = in.Ns + in.Np;

  host::OwnedArray copy(mxDuplicateArray(prhs[0]));
  const mwSize dims[3] = {static_cast<mwSize>(in.Nspan), static_cast<mwSize>(in.Ns), static_cast<mwSize>(in.deg) + 1};
  host::OwnedArray coeffs(mxCreateNumericArray(3, dims, mxDOUBLE_CLASS, mxREAL));
  host::OwnedArray cells(mxCreateCellMatrix(1, in.Nspan));
  const bool converged = in.solver == power_profile::SolverKind::converged;
  host::OwnedArray iterations(converged ? mxCreateDoubleMatrix(1, in.Nspan, mxREAL) : nullptr);
  host::OwnedArray residuals(converged ? mxCreateDoubleMatrix(1, in.Nspan, mxREAL) : nullptr);
  std::vector<double*> profiles(in.Nspan);
  for (std::size_t s = 0; s < in.Nspan; ++s) {
    mxArray* cell = mxCreateDoubleMatrix(link.nz[s], N + 1, mxREAL);
    mxSetCell(cells.get(), s, cell);
    profiles[s] = mxGetPr(cell);
  }

  // The core calls no host function: the divergence report is printed here.
  power_profile::ConvergenceOutputs convergence;
  if (converged) {
    convergence.iterations = mxGetPr(iterations.get());
    convergence.residual_dB = mxGetPr(residuals.get());
  }
  const std::optional<std::size_t> diverged = power_profile::compute_power_profiles(
      in, link.nz.data(), link.threads, profiles.data(), mxGetPr(coeffs.get()), &convergence);
  if (diverged) {
    mexPrintf("%d\n", static_cast<int>(*diverged));
    throw host::ModuleError{"", "SPPs calculator diverges.\n"};
  }
  if (convergence.not_converged) {
    const std::size_t s = *convergence.not_converged;
    char residual[32];
    std::snprintf(residual, sizeof residual, "%.3g", convergence.residual_dB[s]);
    throw host::ModuleError{"Quellor:notConverged",
                             "Span " + std::to_string(s + 1) + " did not converge: after " +
                                 std::to_string(static_cast<long long>(convergence.iterations[s])) +
                                 " iterations its powers still change by " + residual +
                                 " dB from one iteration to the next, more than solver_tol_dB = " +
                                 host::number_text(in.solver_tol_dB) + "."};
  }

  store_field(copy.get(), "SPPs_z", std::move(cells));
  store_field(copy.get(), "fitting_coeffi", std::move(coeffs));
  if (converged) {
    store_field(copy.get(), "solver_iterations", std::move(iterations));
    store_field(copy.get(), "solver_residual_dB", std::move(residuals));
  }
  plhs[0] = copy.release();
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  auto body = [&] { run(plhs, nrhs, prhs); };
  host::guarded_entry(kModule, nlhs, body);
}
