// Brenvik: distributed Raman ASE and band-amplifier ASE of every signal,
// accumulated over the spans, from the power profiles in SPPs_z.
//   [raman_ase, amplifier_ase] = Brenvik(link), both Nspan x Nch_signal.
#include <cmath>
#include <cstring>
#include <string>

#include "ase/ase_link.h"
#include "host/entry_guard.h"
#include "host/field_reader.h"
#include "host/link_reader.h"
#include "host/resource_limits.h"
#include "mex.h"

namespace {

const host::ModuleIdentity kModule{"Brenvik", "Brenvik:invalidInput", "Brenvik:internalError", 2};
// The last character is U+FF01 FULLWIDTH EXCLAMATION MARK.
const char* const kNotCell = " 'myCellField' is not cell\xEF\xBC\x81";

std::string span_cell(std::size_t s) {
  return "span " + std::to_string(s + 1) + " (SPPs_z{" + std::to_string(s + 1) + "})";
}

// The profile matrix of every span: N+1 columns and at least one row.
void read_profiles(const host::StructView& v, const mxArray* cells, std::size_t N, ase::AseFields& in) {
  const std::size_t S = in.Nspan;
  const std::size_t have = mxGetNumberOfElements(cells);
  if (have < S)
    host::fail(v, "Field 'SPPs_z' must hold a profile per span, at least Nspan = " + std::to_string(S) +
                       " cells; it has " + std::to_string(have) + ".");
  if (have > S)
    host::fail(v, "Field 'SPPs_z' must hold a profile per span, Nspan = " + std::to_string(S) + " cells; it has " +
                       std::to_string(have) + ".");
  in.profiles.resize(S);
  for (std::size_t s = 0; s < S; ++s) {
    const mxArray* P = mxGetCell(cells, s);
    if (P == nullptr || !mxIsDouble(P) || mxIsComplex(P) || mxIsSparse(P))
      host::fail(v, "Field 'SPPs_z' must hold a real double matrix per span; " + span_cell(s) + " is " +
                         host::kind_of(P) + ".");
    const std::size_t rows = mxGetM(P), cols = mxGetN(P);
    if (cols != N + 1)
      host::fail(v, "Field 'SPPs_z': the profile of " + span_cell(s) +
                         " must have Nch_signal + Nch_pump + 1 = " + std::to_string(N + 1) +
                         " columns (channel powers, then z); it has " + std::to_string(cols) + ".");
    if (rows == 0)
      host::fail(v, "Field 'SPPs_z': the profile of " + span_cell(s) + " must have at least one row; it has none.");
    if (rows > static_cast<std::size_t>(host::kMaxCount))
      host::fail(v, "Field 'SPPs_z': the profile of " + span_cell(s) + " has " + std::to_string(rows) +
                         " rows; at most " + std::to_string(host::kMaxCount) + " are possible.");
    const double* values = mxGetPr(P);
    for (std::size_t k = 0; k < rows * cols; ++k)
      if (!(std::isfinite(values[k]) && (values[k] >= 0.0 || k >= rows * N)))
        host::fail(v, "Field 'SPPs_z': the profile of " + span_cell(s) +
                           " must hold non-negative, finite powers and finite positions; element (" +
                           std::to_string(k % rows + 1) + ", " + std::to_string(k / rows + 1) + ") is " +
                           host::number_text(values[k]) + ".");
    in.profiles[s] = ase::SpanProfile{values, rows};
  }
}

// Band counts are truncated toward zero; every band must lie on the signals.
void check_bands(const host::StructView& v, const ase::AseFields& in) {
  double total = 0.0;
  for (int b = 0; b < in.Nband; ++b) {
    const double count = std::trunc(in.Nch_per_band[b]);
    if (!(std::isfinite(count) && count >= 0.0))
      host::fail(v, "Field 'Nch_per_band' must hold non-negative, finite channel counts; Nch_per_band(" +
                         std::to_string(b + 1) + ") is " + host::number_text(in.Nch_per_band[b]) + ".");
    total += count;
  }
  if (total > static_cast<double>(in.Ns))
    host::fail(v, "Field 'Nch_per_band' puts " + host::number_text(total) +
                       " channels into bands; there are only Nch_signal = " + std::to_string(in.Ns) + " signals.");
}

// The link as read and the threads of the call.
struct BrenvikInput {
  ase::AseFields in;
  std::size_t threads = 1;
};

BrenvikInput read_link(host::LinkReader& r) {
  const host::StructView& v = r.view();
  BrenvikInput b;
  ase::AseFields& in = b.in;
  in.k_Boltz = r.scalar("k_Boltz", host::positive("Boltzmann constants in J/K"));
  in.h_Planck = r.scalar("h_Planck", host::positive("Planck constants in J s"));
  in.T_room = r.scalar("T_room", host::non_negative("temperatures in K"));
  in.c = r.scalar("c", host::positive("speeds of light in m/s"));
  host::read_scalar(v, "deltaz");  // must exist; its value is checked after the profiles' type
  // Profiles that are not a cell array get their own message, ahead of the
  // remaining fields.
  const mxArray* cells = host::require_field(v, "SPPs_z");
  if (!mxIsCell(cells)) throw host::ModuleError{"", kNotCell};
  in.deltaz = r.spacing("deltaz");
  in.Ns = r.signals();
  in.Np = r.pumps();
  in.Nspan = r.spans();
  const std::size_t N = r.channels();

  in.a_fiber = r.per_span("a_fiber", host::positive("core radii in m"));
  in.NA = r.per_span("NA", host::positive("numerical apertures"));
  in.freq_Raman = r.per_span("freq_Raman", host::positive("frequencies in Hz"));
  in.alpha_signal = r.span_by_signal("alpha_signal", host::non_negative("attenuation coefficients in 1/m"));
  in.alpha_pump = r.span_by_pump("alpha_pump", host::non_negative("attenuation coefficients in 1/m"));
  in.CH_BR = r.per_signal("CH_BR", host::positive("bandwidths in Hz"));
  in.center_signal = r.per_signal("center_signal", host::positive("frequencies in Hz"));
  in.freq_pump_Hz = r.per_pump("freq_pump_Hz", host::positive("frequencies in Hz"));
  in.P_signal_W = r.launch_by_signal("P_signal_W");
  // A linear ratio, input over output: 1 is no extra loss, 0 would be an
  // element that passes nothing.
  in.extra_loss = r.span_by_signal("extra_loss", host::positive("linear loss ratios (1 = no loss)"));
  in.NF_dB = r.span_by_signal("NF_dB", host::finite("noise figures in dB"));
  in.gain_curves = r.gain_curves();
  in.Nband = static_cast<int>(r.count("Nband"));
  in.Nch_per_band = host::read_shaped(v, "Nch_per_band", 1, static_cast<std::size_t>(in.Nband), "one per band, Nband");
  check_bands(v, in);
  read_profiles(v, cells, N, in);
  b.threads = r.threads();
  const ase::CallEstimate cost = ase::estimate_call(in, b.threads);
  double largest = 0.0;
  for (const ase::SpanProfile& p : in.profiles) largest = p.rows > largest ? static_cast<double>(p.rows) : largest;
  const std::string size = "This link (" + std::to_string(in.Nspan) + " spans, " + std::to_string(N) +
                           " channels, up to " + host::number_text(largest) + " samples per span)";
  host::require_memory(v, cost.output_bytes + cost.working_bytes, size);
  host::require_work(v, cost.operations, size);
  return b;
}

void run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 1) throw host::ModuleError{"Brenvik:nrhs", "need a structure"};
  host::LinkReader reader(prhs[0], kModule.input_error_id);
  if (!mxIsStruct(prhs[0]))
    reader.fail(std::string("The argument must be the parameter struct; it is ") + host::kind_of(prhs[0]) + ".");
  const BrenvikInput input = read_link(reader);
  const ase::AseFields& in = input.in;
  const ase::AseOutputs result = ase::compute_ase(in, ase::Evaluation::row_sums, input.threads);

  const std::size_t count = in.Nspan * in.Ns;
  host::OwnedArray raman(mxCreateDoubleMatrix(in.Nspan, in.Ns, mxREAL));
  host::OwnedArray amplifier(mxCreateDoubleMatrix(in.Nspan, in.Ns, mxREAL));
  if (count > 0) {
    std::memcpy(mxGetPr(raman.get()), result.raman.data(), count * sizeof(double));
    std::memcpy(mxGetPr(amplifier.get()), result.amplifier.data(), count * sizeof(double));
  }
  host::hand_back(nlhs, plhs, raman, amplifier);
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  auto body = [&] { run(nlhs, plhs, nrhs, prhs); };
  host::guarded_entry(kModule, nlhs, body);
}
