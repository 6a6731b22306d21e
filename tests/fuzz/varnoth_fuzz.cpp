// Fuzz target: Varnoth with malformed parameter structs.  Any outcome but a
// result or a host error (a sanitizer report, a crash, an uncaught exception,
// a leak) is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/struct_mutator.h"
#include "tests/support/link_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string> fields = {"ML_factor", "c", "Nspan", "Ls_km", "Nch_signal", "center_signal", "freq_beta", "roll_off", "CH_BR", "PHI", "P_signal_W", "beta2_ps_2_per_km", "beta3_ps_3_per_km", "beta4_ps_4_per_km", "n2", "NA", "a_fiber", "fitting_degree", "fitting_coeffi", "alpha_signal"};
  // A small link keeps each run fast: 2 spans of 4 km in 1 km steps.
  fixture::LinkShape shape;
  shape.signals = 2;
  shape.pumps = 1;
  shape.span_km = 4.0;
  shape.deltaz = 1000.0;
  shape.pump_W = 0.01;
  own_host::Array link = fixture::small_link(shape);
  fixture::add_exponential_fits(link.get(), shape.spans, shape.signals);
  if (size > 0) fuzz::mutate(link.get(), fields, data + 1, size - 1);
  fuzz::call_entry(link.get(), size > 0 ? data[0] : 1);
  return 0;
}
