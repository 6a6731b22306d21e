// Fuzz target: Brenvik with malformed parameter structs.  Any outcome but a
// result or a host error (a sanitizer report, a crash, an uncaught exception,
// a leak) is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/struct_mutator.h"
#include "tests/support/link_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string> fields = {"k_Boltz", "h_Planck", "T_room", "c", "deltaz", "SPPs_z", "a_fiber", "NA", "alpha_signal", "alpha_pump", "Nch_signal", "Nch_pump", "Nspan", "CH_BR", "center_signal", "freq_pump_Hz", "P_signal_W", "extra_loss", "freq_Raman", "C_R", "freq_C_R", "Nch_per_band", "Nband", "NF_dB"};
  // A small link keeps each run fast: 2 spans of 4 km in 1 km steps.
  fixture::LinkShape shape;
  shape.signals = 2;
  shape.pumps = 1;
  shape.span_km = 4.0;
  shape.deltaz = 1000.0;
  shape.pump_W = 0.01;
  own_host::Array link = fixture::small_link(shape);
  fixture::add_synthetic_profiles(link.get(), shape);
  if (size > 0) fuzz::mutate(link.get(), fields, data + 1, size - 1);
  fuzz::call_entry(link.get(), size > 0 ? data[0] : 1);
  return 0;
}
