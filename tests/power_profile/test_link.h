// A small link for the power-profile core: `signals` signals from 192 THz at
// 100 GHz spacing (1 mW), `pumps` counter-propagating pumps from 205 THz in
// 1.2 THz steps (150 mW each), one span per entry of `span_km`, the shared
// silica-like gain curve and losses of tests/support/synthetic_link.h,
// degree-9 fits.
#ifndef LINK_TOOLKIT_TEST_POWER_PROFILE_LINK_H
#define LINK_TOOLKIT_TEST_POWER_PROFILE_LINK_H

#include <cstddef>
#include <vector>

#include "power_profile/power_profile_link.h"

namespace test_link {

struct Link {
  power_profile::ProfileFields in;
  std::vector<std::size_t> nz;
  std::vector<double> a_fiber, NA, Ls_km, center_signal, freq_pump_Hz, P_signal_W, P_pump_W, alpha_signal, alpha_pump,
      direction_signal, direction_pump, freq_Raman, C_R, freq_C_R;

  Link(std::size_t signals, std::size_t pumps, const std::vector<double>& span_km, double deltaz);
  Link(const Link&) = delete;  // `in` points into the vectors
  Link& operator=(const Link&) = delete;
};

// The outputs of one compute_power_profiles call.
struct Outputs {
  std::vector<std::vector<double>> profiles;
  std::vector<double> coeffs;
  std::vector<double*> pointers;
  explicit Outputs(const Link& l);
};

}  // namespace test_link

#endif
