// One span of the example link (examples/example_link_params.m): 96 signals
// at 1 mW (L and C band, 100 GHz apart), the four Raman pumps (1425, 1445,
// 1465, 1495 nm) with powers and directions of the test's choosing, 80 km
// of fibre, the silica gain curve of examples/data; and the coefficients of
// its power equations as the independent reference takes them.
#ifndef LINK_TOOLKIT_TEST_EXAMPLE_SPAN_H
#define LINK_TOOLKIT_TEST_EXAMPLE_SPAN_H

#include <array>
#include <cstddef>
#include <vector>

#include "power_profile/power_profile_link.h"
#include "tests/power_profile/raman_reference.h"

namespace example_span {

struct Span {
  power_profile::ProfileFields in;
  std::vector<std::size_t> nz;
  std::vector<double> a_fiber, NA, Ls_km, center_signal, freq_pump_Hz, P_signal_W, P_pump_W, alpha_signal, alpha_pump,
      direction_signal, direction_pump, freq_Raman, C_R, freq_C_R;
  // The reference's inputs: coupling matrix with the directions applied,
  // twice the attenuation, directions and launch powers, signals first.
  std::vector<double> Cd, A2, Dir, P0;

  // pump_W and pump_direction per pump (+1 launched at z = 0, -1 at z = L).
  Span(const std::array<double, 4>& pump_W, const std::array<double, 4>& pump_direction, double deltaz,
       power_profile::SolverKind solver);
  Span(const Span&) = delete;  // `in` points into the vectors
  Span& operator=(const Span&) = delete;

  raman_reference::Span reference() const;
  std::size_t channels() const { return in.Ns + in.Np; }
};

// The example link's own pumps: 350, 165, 95 and 135 mW, all counter-propagating.
inline constexpr std::array<double, 4> kExamplePumps_W{0.350, 0.165, 0.095, 0.135};
inline constexpr std::array<double, 4> kCounter{-1.0, -1.0, -1.0, -1.0};

// Span 0 solved by compute_power_profiles (1 thread): channel i at sample j
// is result[j + i·nz] in W, as Quellor returns it.
// `iterations`, when given, receives the converged solver's passes.
std::vector<double> solve(const Span& span, std::size_t threads = 1, double* iterations = nullptr);

}  // namespace example_span

#endif
