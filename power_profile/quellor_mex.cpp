// Quellor: power profiles of every signal and pump along every span, and the
// polynomial fits of the signals' normalised profiles.  Returns a copy of the
// parameter struct with SPPs_z and fitting_coeffi set.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "host/entry_guard.h"
#include "host/field_reader.h"
#include "host/resource_limits.h"
#include "mex.h"
#include "parallel/thread_pool.h"
#include "power_profile/power_profile_link.h"

namespace {

const char* const kInvalidInput = "Quellor_mex:InvalidInput";
const std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();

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

struct ReadLink {
  power_profile::LinkFields in;
  std::vector<std::size_t> nz;  // samples of every span
};

ReadLink read_link(const frame::StructView& v) {
  using frame::read_count;
  using frame::read_doubles;
  using frame::read_scalar;
  ReadLink r;
  power_profile::LinkFields& in = r.in;
  in.Ns = static_cast<std::size_t>(read_count(v, "Nch_signal", kMaxCount));
  in.Np = static_cast<std::size_t>(read_count(v, "Nch_pump", kMaxCount));
  in.c = read_scalar(v, "c");
  in.deltaz = read_scalar(v, "deltaz");
  in.Nspan = static_cast<std::size_t>(read_count(v, "Nspan", kMaxCount));
  in.deg = static_cast<int>(read_count(v, "fitting_degree", kMaxCount - 1));
  const std::size_t S = in.Nspan, Ns = in.Ns, Np = in.Np;
  const std::size_t N = frame::checked_sum(v, Ns, Np, kMaxCount, "Nch_signal + Nch_pump");

  in.a_fiber = read_doubles(v, "a_fiber", S, "one per span, Nspan");
  in.NA = read_doubles(v, "NA", S, "one per span, Nspan");
  in.Ls_km = read_doubles(v, "Ls_km", S, "one per span, Nspan");
  in.center_signal = read_doubles(v, "center_signal", Ns, "Nch_signal");
  in.freq_pump_Hz = read_doubles(v, "freq_pump_Hz", Np, "Nch_pump");
  const std::size_t rows = S + 1;
  in.P_signal_W = read_doubles(v, "P_signal_W", frame::checked_product(v, rows, Ns, SIZE_MAX, "(Nspan+1) x Nch_signal"),
                               "(Nspan+1) x Nch_signal");
  in.P_pump_W = read_doubles(v, "P_pump_W", frame::checked_product(v, rows, Np, SIZE_MAX, "(Nspan+1) x Nch_pump"),
                             "(Nspan+1) x Nch_pump");
  frame::require_columns(v, "P_signal_W", Ns, "Nch_signal");
  frame::require_columns(v, "P_pump_W", Np, "Nch_pump");
  in.alpha_signal = read_doubles(v, "alpha_signal", frame::checked_product(v, S, Ns, SIZE_MAX, "Nspan x Nch_signal"),
                                 "Nspan x Nch_signal");
  in.alpha_pump =
      read_doubles(v, "alpha_pump", frame::checked_product(v, S, Np, SIZE_MAX, "Nspan x Nch_pump"), "Nspan x Nch_pump");
  in.direction_signal = read_doubles(v, "direction_signal", Ns, "one sign per signal, Nch_signal");
  in.direction_pump = read_doubles(v, "direction_pump", Np, "one sign per pump, Nch_pump");
  in.freq_Raman = read_doubles(v, "freq_Raman", S, "one per span, Nspan");
  in.C_R = read_doubles(v, "C_R", 0, "");
  in.freq_C_R = read_doubles(v, "freq_C_R", 0, "");
  frame::GainCurveShape g = frame::read_gain_curve_shape(v, S);
  in.gain_rows = g.rows;
  in.gain_cols = g.cols;

  if (!(std::isfinite(in.deltaz) && in.deltaz > 0.0))
    frame::fail(
        v, "Field 'deltaz' must be a positive, finite step in metres; it is " + frame::number_text(in.deltaz) + ".");
  r.nz.resize(S);
  for (std::size_t s = 0; s < S; ++s) {
    double L = in.Ls_km[s];
    if (!(std::isfinite(L) && L >= 0.0))
      frame::fail(v, "Field 'Ls_km' must hold non-negative, finite span lengths in km; element " + std::to_string(s) +
                         " is " + frame::number_text(L) + ".");
    double samples = power_profile::span_samples(L, in.deltaz);
    if (!(samples <= static_cast<double>(kMaxCount)))
      frame::fail(v, "Span " + std::to_string(s) + " would need " + frame::number_text(samples) +
                         " samples (Ls_km*1000/deltaz + 1); at most " + std::to_string(kMaxCount) + " are possible.");
    r.nz[s] = static_cast<std::size_t>(samples);
  }
  require_memory_for(v, r.nz, N, Ns, S, static_cast<double>(in.deg) + 1.0);
  require_work_for(v, in, r.nz);
  return r;
}

// Replaces or adds field `name` of `s`, releasing the value it held.
void store_field(mxArray* s, const char* name, frame::OwnedArray value) {
  if (mxGetField(s, 0, name) == nullptr) mxAddField(s, name);
  mxArray* old = mxGetField(s, 0, name);
  mxSetField(s, 0, name, value.release());
  mxDestroyArray(old);
}

void run(mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 1 || !mxIsStruct(prhs[0])) throw frame::ModuleError{kInvalidInput, "Input must be a struct."};
  const frame::StructView v{prhs[0], kInvalidInput};
  const ReadLink link = read_link(v);
  const power_profile::LinkFields& in = link.in;
  const std::size_t N = in.Ns + in.Np;

  frame::OwnedArray copy(mxDuplicateArray(prhs[0]));
  const mwSize dims[3] = {static_cast<mwSize>(in.Nspan), static_cast<mwSize>(in.Ns), static_cast<mwSize>(in.deg) + 1};
  frame::OwnedArray coeffs(mxCreateNumericArray(3, dims, mxDOUBLE_CLASS, mxREAL));
  frame::OwnedArray cells(mxCreateCellMatrix(1, in.Nspan));
  std::vector<double*> profiles(in.Nspan);
  for (std::size_t s = 0; s < in.Nspan; ++s) {
    mxArray* cell = mxCreateDoubleMatrix(link.nz[s], N + 1, mxREAL);
    mxSetCell(cells.get(), s, cell);
    profiles[s] = mxGetPr(cell);
  }

  const std::optional<std::size_t> diverged = power_profile::compute_power_profiles(
      in, link.nz.data(), parallel::default_thread_count(), profiles.data(), mxGetPr(coeffs.get()));
  if (diverged) {
    mexPrintf("%d\n", static_cast<int>(*diverged));
    throw frame::ModuleError{"", "SPPs calculator diverges.\n"};
  }

  store_field(copy.get(), "SPPs_z", std::move(cells));
  store_field(copy.get(), "fitting_coeffi", std::move(coeffs));
  plhs[0] = copy.release();
}

}  // namespace

extern "C" void mexFunction(int /*nlhs*/, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  auto body = [&] { run(plhs, nrhs, prhs); };
  frame::guarded_entry(kInvalidInput, body);
}
