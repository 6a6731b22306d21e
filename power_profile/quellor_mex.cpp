// Quellor: power profiles of every signal and pump along every span, and the
// polynomial fits of the signals' normalised profiles.  Returns a copy of the
// parameter struct with SPPs_z and fitting_coeffi set.
#include <cmath>
#include <string>
#include <vector>

#include "host/entry_guard.h"
#include "host/field_reader.h"
#include "host/link_reader.h"
#include "host/resource_limits.h"
#include "mex.h"
#include "power_profile/power_profile_link.h"

namespace {

const frame::ModuleIdentity kModule{"Quellor", "Quellor_mex:InvalidInput", "Quellor:internalError"};

// Refuses links whose profiles, fits and solver work would not fit in memory:
// the returned profiles of all spans, the coefficients, and the working
// arrays of the largest span (a few N x nz matrices, the N x N couplings and
// the nz x (deg+1) Vandermonde and (deg+1)^2 normal matrices of the fit).
void require_memory_for(const frame::StructView& v, const std::vector<std::size_t>& nz, std::size_t N, std::size_t Ns,
                        std::size_t spans, double terms) {
  double profiles = 0.0, largest = 0.0;
  for (std::size_t samples : nz) {
    profiles += static_cast<double>(samples) * (static_cast<double>(N) + 1.0);
    largest = std::fmax(largest, static_cast<double>(samples));
  }
  double n = static_cast<double>(N);
  double doubles = profiles + static_cast<double>(spans) * static_cast<double>(Ns) * terms + 8.0 * n * largest +
                   12.0 * n * n + largest * terms + terms * terms;
  frame::require_memory(v, 8.0 * doubles,
                        "This link (" + std::to_string(spans) + " spans, " + std::to_string(N) + " channels, up to " +
                            frame::number_text(largest) + " samples per span)");
}

// Refuses links whose solution would take unreasonably long: every sweep of a
// span costs about 2 N^2 nz operations for the coupling product plus the
// exponentials, and the number of sweeps grows with the pump-to-signal ratio
// (100 per decade, at least 19); the fits cost about nz (deg+1)^2 per signal.
void require_work_for(const frame::StructView& v, const power_profile::LinkFields& in,
                      const std::vector<std::size_t>& nz) {
  const double n = static_cast<double>(in.Ns + in.Np), terms = static_cast<double>(in.deg) + 1.0;
  const std::size_t rows = in.Nspan + 1;
  double operations = 0.0;
  for (std::size_t s = 0; s < in.Nspan; ++s) {
    double signal = 0.0, pump = 0.0;
    for (std::size_t k = 0; k < in.Ns; ++k) signal += in.P_signal_W[s + k * rows];
    for (std::size_t k = 0; k < in.Np; ++k) pump += in.P_pump_W[s + k * rows];
    const double ratio_dB = 10.0 * std::log10(std::fmax(pump / signal, 1.0));
    const double sweeps = std::isfinite(ratio_dB) ? std::fmax(20.0, std::ceil(ratio_dB * 10.0)) : 20.0;
    const double samples = static_cast<double>(nz[s]);
    operations += sweeps * (2.0 * n * n * samples + 40.0 * n * samples) +
                  static_cast<double>(in.Ns) * (samples * terms * terms + terms * terms * terms);
  }
  frame::require_work(
      v, operations,
      "Solving this link (" + std::to_string(in.Nspan) + " spans, " + frame::number_text(n) + " channels)");
}

// The link as read, with the sample count of every span.
struct QuellorInput {
  power_profile::LinkFields in;
  std::vector<std::size_t> nz;
};

QuellorInput read_link(frame::LinkReader& r) {
  QuellorInput q;
  power_profile::LinkFields& in = q.in;
  in.Ns = r.signals();
  in.Np = r.pumps();
  in.c = r.scalar("c");
  in.deltaz = r.spacing("deltaz");
  in.Nspan = r.spans();
  in.deg = static_cast<int>(r.count("fitting_degree"));
  const std::size_t N = r.channels();

  in.a_fiber = r.per_span("a_fiber");
  in.NA = r.per_span("NA");
  in.Ls_km = r.span_lengths_km("Ls_km");
  in.center_signal = r.per_signal("center_signal");
  in.freq_pump_Hz = r.per_pump("freq_pump_Hz");
  in.P_signal_W = r.launch_by_signal("P_signal_W");
  in.P_pump_W = r.launch_by_pump("P_pump_W");
  in.alpha_signal = r.span_by_signal("alpha_signal");
  in.alpha_pump = r.span_by_pump("alpha_pump");
  in.direction_signal = r.per_signal("direction_signal");
  in.direction_pump = r.per_pump("direction_pump");
  in.freq_Raman = r.per_span("freq_Raman");
  const frame::GainCurveFields g = r.gain_curves();
  in.C_R = g.gain;
  in.freq_C_R = g.shift;
  in.gain_rows = g.rows;
  in.gain_cols = g.cols;

  q.nz.resize(in.Nspan);
  for (std::size_t s = 0; s < in.Nspan; ++s) {
    const double samples = power_profile::span_samples(in.Ls_km[s], in.deltaz);
    if (!(samples <= static_cast<double>(frame::kMaxCount)))
      r.fail("Span " + std::to_string(s + 1) + " would need " + frame::number_text(samples) +
             " samples (Ls_km*1000/deltaz + 1); at most " + std::to_string(frame::kMaxCount) + " are possible.");
    q.nz[s] = static_cast<std::size_t>(samples);
  }
  require_memory_for(r.view(), q.nz, N, in.Ns, in.Nspan, static_cast<double>(in.deg) + 1.0);
  require_work_for(r.view(), in, q.nz);
  return q;
}

// Replaces or adds field `name` of `s`, releasing the value it held.
void store_field(mxArray* s, const char* name, frame::OwnedArray value) {
  if (mxGetField(s, 0, name) == nullptr) mxAddField(s, name);
  mxArray* old = mxGetField(s, 0, name);
  mxSetField(s, 0, name, value.release());
  mxDestroyArray(old);
}

void run(mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 1 || !mxIsStruct(prhs[0])) throw frame::ModuleError{kModule.input_error_id, "Input must be a struct."};
  frame::LinkReader reader(prhs[0], kModule.input_error_id);
  const QuellorInput link = read_link(reader);
  const power_profile::LinkFields& in = link.in;
  const power_profile::LinkArrays arrays = power_profile::prepare_link(in);
  const std::size_t N = arrays.N;

  frame::OwnedArray copy(mxDuplicateArray(prhs[0]));
  const mwSize dims[3] = {static_cast<mwSize>(in.Nspan), static_cast<mwSize>(in.Ns), static_cast<mwSize>(in.deg) + 1};
  frame::OwnedArray coeffs(mxCreateNumericArray(3, dims, mxDOUBLE_CLASS, mxREAL));
  frame::OwnedArray cells(mxCreateCellMatrix(1, in.Nspan));
  double* fitting_coeffi = mxGetPr(coeffs.get());

  for (std::size_t s = 0; s < in.Nspan; ++s) {
    const std::size_t nz = link.nz[s];
    const std::vector<double> R = power_profile::solve_span(in, arrays, s, nz);
    mxArray* cell = mxCreateDoubleMatrix(nz, N + 1, mxREAL);
    mxSetCell(cells.get(), s, cell);
    double* out = mxGetPr(cell);
    for (std::size_t k = 0; k < N; ++k)
      for (std::size_t j = 0; j < nz; ++j) out[j + k * nz] = R[j + k * nz] / 1000.0;
    for (std::size_t j = 0; j < nz; ++j) out[j + N * nz] = static_cast<double>(j) * in.deltaz;

    for (double x : R)
      if (mxIsNaN(x)) {
        mexPrintf("%d\n", static_cast<int>(s));
        throw frame::ModuleError{"", "SPPs calculator diverges.\n"};
      }
    power_profile::fit_span(in, s, R.data(), nz, fitting_coeffi);
  }

  store_field(copy.get(), "SPPs_z", std::move(cells));
  store_field(copy.get(), "fitting_coeffi", std::move(coeffs));
  plhs[0] = copy.release();
}

}  // namespace

extern "C" void mexFunction(int /*nlhs*/, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  auto body = [&] { run(plhs, nrhs, prhs); };
  frame::guarded_entry(kModule, body);
}
