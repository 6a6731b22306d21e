// Fuzz target: Varnoth's 'egn' model with malformed parameter structs: the
// link starts with nli_model 'egn' and a format per channel, and the
// mutations reach those fields too. Any outcome but a result or a host
// error (a sanitizer report, a crash, an uncaught exception, a leak) is a
// finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/struct_mutator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string> fields = {
      "nli_model",         "format_Phi",        "ML_factor",   "Nspan", "Ls_km",
      "Nch_signal",        "center_signal",     "freq_beta",   "CH_BR", "P_signal_W",
      "beta2_ps_2_per_km", "beta3_ps_3_per_km", "n2",          "NA",    "a_fiber",
      "fitting_degree",    "fitting_coeffi",    "alpha_signal"};
  fuzz::run_input(data, size, fields, fuzz::add_egn_fields);
  return 0;
}
