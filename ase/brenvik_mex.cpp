// Brenvik: distributed Raman ASE and band-amplifier ASE of every signal,
// accumulated over the spans, from the power profiles in SPPs_z.
//   [raman_ase, amplifier_ase] = Brenvik(link), both Nspan x Nch_signal.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "ase/ase_link.h"
#include "host/entry_guard.h"
#include "host/field_reader.h"
#include "host/resource_limits.h"
#include "mex.h"
#include "parallel/thread_pool.h"

namespace {

const char* const kInvalidInput = "Brenvik:invalidInput";
const std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();
// The last character is U+FF01 FULLWIDTH EXCLAMATION MARK.
const char* const kNotCell = " 'myCellField' is not cell\xEF\xBC\x81";

std::string span_cell(std::size_t s) {
  return "span " + std::to_string(s) + " (SPPs_z{" + std::to_string(s + 1) + "})";
}

// The profile matrix of every span: N+1 columns and at least one row.
void read_profiles(const frame::StructView& v, const mxArray* cells, std::size_t N, ase::LinkFields& in) {
  const std::size_t S = in.Nspan;
  const std::size_t have = mxGetNumberOfElements(cells);
  if (have < S)
    frame::fail(v, "Field 'SPPs_z' must hold a profile per span, at least Nspan = " + std::to_string(S) +
                       " cells; it has " + std::to_string(have) + ".");
  in.profiles.resize(S);
  for (std::size_t s = 0; s < S; ++s) {
    const mxArray* P = mxGetCell(cells, s);
    if (P == nullptr || !mxIsDouble(P) || mxIsComplex(P) || mxIsSparse(P))
      frame::fail(v, "Field 'SPPs_z' must hold a real double matrix per span; " + span_cell(s) + " is " +
                         frame::kind_of(P) + ".");
    const std::size_t rows = mxGetM(P), cols = mxGetN(P);
    if (cols != N + 1)
      frame::fail(v, "Field 'SPPs_z': the profile of " + span_cell(s) +
                         " must have Nch_signal + Nch_pump + 1 = " + std::to_string(N + 1) +
                         " columns (channel powers, then z); it has " + std::to_string(cols) + ".");
    if (rows == 0)
      frame::fail(v, "Field 'SPPs_z': the profile of " + span_cell(s) + " must have at least one row; it has none.");
    if (rows > static_cast<std::size_t>(kMaxCount))
      frame::fail(v, "Field 'SPPs_z': the profile of " + span_cell(s) + " has " + std::to_string(rows) +
                         " rows; at most " + std::to_string(kMaxCount) + " are possible.");
    in.profiles[s] = ase::SpanProfile{mxGetPr(P), rows};
  }
}

// Band counts are truncated toward zero; every band must lie on the signals.
void check_bands(const frame::StructView& v, const ase::LinkFields& in) {
  double total = 0.0;
  for (int b = 0; b < in.Nband; ++b) {
    const double count = std::trunc(in.Nch_per_band[b]);
    if (!(std::isfinite(count) && count >= 0.0))
      frame::fail(v, "Field 'Nch_per_band' must hold non-negative, finite channel counts; element " +
                         std::to_string(b) + " is " + frame::number_text(in.Nch_per_band[b]) + ".");
    total += count;
  }
  if (total > static_cast<double>(in.Ns))
    frame::fail(v, "Field 'Nch_per_band' puts " + frame::number_text(total) +
                       " channels into bands; there are only Nch_signal = " + std::to_string(in.Ns) + " signals.");
}

// Refuses links whose working arrays would not fit in memory: the outputs (as
// results and as host arrays), the attenuation rates, about ten N x N matrices
// (frequencies, gains, coupling, occupancy and their padded copies), the row
// sums of a run of profile rows, and for the largest span the recorded ASE and
// the row index.
void require_memory_for(const frame::StructView& v, const ase::LinkFields& in, std::size_t N) {
  double largest = 0.0;
  for (const ase::SpanProfile& p : in.profiles) largest = std::fmax(largest, static_cast<double>(p.rows));
  const double n = static_cast<double>(N);
  const double outputs = 4.0 * static_cast<double>(in.Nspan) * static_cast<double>(in.Ns);
  const double doubles = outputs + static_cast<double>(in.Nspan) * n + 10.0 * (n + 8.0) * (n + 8.0) + 64.0 * (n + 8.0) +
                         largest * (n + 2.0) + 2.0 * static_cast<double>(in.gain_cols) + 20.0 * n;
  frame::require_memory(v, 8.0 * doubles,
                        "This link (" + std::to_string(in.Nspan) + " spans, " + std::to_string(N) +
                            " channels, up to " + frame::number_text(largest) + " samples per span)");
}

ase::LinkFields read_link(const frame::StructView& v) {
  using frame::checked_product;
  using frame::read_count;
  using frame::read_doubles;
  using frame::read_scalar;
  ase::LinkFields in;
  in.k_Boltz = read_scalar(v, "k_Boltz");
  in.h_Planck = read_scalar(v, "h_Planck");
  in.T_room = read_scalar(v, "T_room");
  in.c = read_scalar(v, "c");
  in.deltaz = read_scalar(v, "deltaz");
  const mxArray* cells = frame::require_field(v, "SPPs_z");
  if (!mxIsCell(cells)) throw frame::ModuleError{"", kNotCell};

  if (!(std::isfinite(in.deltaz) && in.deltaz > 0.0))
    frame::fail(v, "Field 'deltaz' must be a positive, finite sample spacing in metres; it is " +
                       frame::number_text(in.deltaz) + ".");
  in.Ns = static_cast<std::size_t>(read_count(v, "Nch_signal", kMaxCount));
  in.Np = static_cast<std::size_t>(read_count(v, "Nch_pump", kMaxCount));
  in.Nspan = static_cast<std::size_t>(read_count(v, "Nspan", kMaxCount));
  const std::size_t S = in.Nspan, Ns = in.Ns, Np = in.Np;
  const std::size_t N = frame::checked_sum(v, Ns, Np, static_cast<std::size_t>(kMaxCount) - 1, "Nch_signal + Nch_pump");

  in.a_fiber = read_doubles(v, "a_fiber", S, "one per span, Nspan");
  in.NA = read_doubles(v, "NA", S, "one per span, Nspan");
  in.freq_Raman = read_doubles(v, "freq_Raman", S, "one per span, Nspan");
  in.alpha_signal =
      read_doubles(v, "alpha_signal", checked_product(v, S, Ns, SIZE_MAX, "Nspan x Nch_signal"), "Nspan x Nch_signal");
  in.alpha_pump =
      read_doubles(v, "alpha_pump", checked_product(v, S, Np, SIZE_MAX, "Nspan x Nch_pump"), "Nspan x Nch_pump");
  in.CH_BR = read_doubles(v, "CH_BR", Ns, "one per signal, Nch_signal");
  in.center_signal = read_doubles(v, "center_signal", Ns, "Nch_signal");
  in.freq_pump_Hz = read_doubles(v, "freq_pump_Hz", Np, "Nch_pump");
  in.P_signal_W = read_doubles(v, "P_signal_W", checked_product(v, S + 1, Ns, SIZE_MAX, "(Nspan+1) x Nch_signal"),
                               "(Nspan+1) x Nch_signal");
  frame::require_columns(v, "P_signal_W", Ns, "Nch_signal");
  in.extra_loss =
      read_doubles(v, "extra_loss", checked_product(v, S, Ns, SIZE_MAX, "Nspan x Nch_signal"), "Nspan x Nch_signal");
  in.NF_dB = read_doubles(v, "NF_dB", checked_product(v, S, Ns, SIZE_MAX, "Nspan x Nch_signal"), "Nspan x Nch_signal");
  in.C_R = read_doubles(v, "C_R", 0, "");
  in.freq_C_R = read_doubles(v, "freq_C_R", 0, "");
  const frame::GainCurveShape g = frame::read_gain_curve_shape(v, S);
  in.gain_rows = g.rows;
  in.gain_cols = g.cols;
  in.Nband = static_cast<int>(read_count(v, "Nband", kMaxCount));
  in.Nch_per_band = read_doubles(v, "Nch_per_band", static_cast<std::size_t>(in.Nband), "one per band, Nband");
  check_bands(v, in);
  read_profiles(v, cells, N, in);
  require_memory_for(v, in, N);
  return in;
}

void run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 1) throw frame::ModuleError{"Brenvik:nrhs", "need a structure"};
  const frame::StructView v{prhs[0], kInvalidInput};
  if (!mxIsStruct(prhs[0]))
    frame::fail(v, std::string("The argument must be the parameter struct; it is ") + frame::kind_of(prhs[0]) + ".");
  const ase::LinkFields in = read_link(v);
  const ase::AseOutputs result = ase::compute_ase(in, ase::Evaluation::row_sums, parallel::default_thread_count());

  const std::size_t count = in.Nspan * in.Ns;
  frame::OwnedArray raman(mxCreateDoubleMatrix(in.Nspan, in.Ns, mxREAL));
  frame::OwnedArray amplifier(mxCreateDoubleMatrix(in.Nspan, in.Ns, mxREAL));
  if (count > 0) {
    std::memcpy(mxGetPr(raman.get()), result.raman.data(), count * sizeof(double));
    std::memcpy(mxGetPr(amplifier.get()), result.amplifier.data(), count * sizeof(double));
  }
  // Slot 0 always exists; the second result goes back only when asked for.
  plhs[0] = raman.release();
  if (nlhs >= 2) plhs[1] = amplifier.release();
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  auto body = [&] { run(nlhs, plhs, nrhs, prhs); };
  frame::guarded_entry(kInvalidInput, body);
}
