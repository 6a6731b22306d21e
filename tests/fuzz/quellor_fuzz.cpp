// Fuzz target: Quellor with malformed parameter structs.  Any outcome but a
// result or a host error (a sanitizer report, a crash, an uncaught exception,
// a leak) is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/struct_mutator.h"
#include "tests/support/link_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string> fields = {"Nch_signal", "Nch_pump", "c", "deltaz", "a_fiber", "NA", "Ls_km", "fitting_degree", "Nspan", "center_signal", "freq_pump_Hz", "P_signal_W", "P_pump_W", "alpha_signal", "alpha_pump", "direction_signal", "direction_pump", "freq_Raman", "C_R", "freq_C_R"};
  // A small link keeps each run fast: 2 spans of 4 km in 1 km steps.
  fixture::LinkShape shape;
  shape.signals = 2;
  shape.pumps = 1;
  shape.span_km = 4.0;
  shape.deltaz = 1000.0;
  shape.pump_W = 0.01;
  own_host::Array link = fixture::small_link(shape);

  if (size > 0) fuzz::mutate(link.get(), fields, data + 1, size - 1);
  fuzz::call_entry(link.get(), size > 0 ? data[0] : 1);
  return 0;
}
