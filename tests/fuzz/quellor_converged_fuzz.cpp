// Fuzz target: Quellor's converged solver with malformed parameter structs:
// the link starts with solver 'converged' and its tolerance, and the
// mutations reach those fields too. Any outcome but a result or a host error
// (a sanitizer report, a crash, an uncaught exception, a leak) is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/struct_mutator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string> fields = {
      "solver",         "solver_tol_dB",  "Nch_signal",    "Nch_pump",  "c",
      "deltaz",         "a_fiber",        "NA",            "Ls_km",     "fitting_degree",
      "Nspan",          "center_signal",  "freq_pump_Hz",  "P_signal_W", "P_pump_W",
      "alpha_signal",   "alpha_pump",     "direction_signal", "direction_pump", "freq_Raman",
      "C_R",            "freq_C_R"};
  fuzz::run_input(data, size, fields, fuzz::add_converged_solver);
  return 0;
}
