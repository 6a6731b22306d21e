// Fuzz target: Brenvik with malformed parameter structs.  Any outcome but a
// result or a host error (a sanitizer report, a crash, an uncaught exception,
// a leak) is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/struct_mutator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string> fields = {"k_Boltz",      "h_Planck",     "T_room",        "c",
                                                  "deltaz",       "SPPs_z",       "a_fiber",       "NA",
                                                  "alpha_signal", "alpha_pump",   "Nch_signal",    "Nch_pump",
                                                  "Nspan",        "CH_BR",        "center_signal", "freq_pump_Hz",
                                                  "P_signal_W",   "extra_loss",   "freq_Raman",    "C_R",
                                                  "freq_C_R",     "Nch_per_band", "Nband",         "NF_dB"};
  fuzz::run_input(data, size, fields,
                  [](mxArray* link, const fixture::LinkShape& shape) { fixture::add_synthetic_profiles(link, shape); });
  return 0;
}
