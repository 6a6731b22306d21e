// Host-free pieces of the synthetic links that tests and benchmarks build:
// unit conversions, a coarse silica-like gain curve and sampled span profiles
// of the shape Quellor returns.
#ifndef LINK_TOOLKIT_SYNTHETIC_LINK_H
#define LINK_TOOLKIT_SYNTHETIC_LINK_H

#include <cstddef>
#include <vector>

namespace fixture {

// A loss in dB/km as the struct's field attenuation alpha (1/m); the power
// falls as exp(-2·alpha·z).
double field_attenuation(double dB_per_km);
// The same loss as a power attenuation rate (1/m), 2·alpha.
double power_attenuation(double dB_per_km);

// A coarse silica-like Raman gain curve: 14 samples from 0 to 25 THz of shift,
// peaking at 4e-4 1/(W·m) at 13.2 THz, for a pump at 206 THz.
struct GainCurveSamples {
  std::vector<double> shift;  // Hz, ascending
  std::vector<double> gain;   // 1/(W·m)
};
const GainCurveSamples& silica_like_gain_curve();
inline constexpr double kGainCurvePumpHz = 206e12;

// The same gain curve for every span, as the struct's C_R and freq_C_R hold
// it: spans x samples, column-major.
void gain_curve_per_span(const GainCurveSamples& curve, std::size_t spans, std::vector<double>& freq_C_R,
                         std::vector<double>& C_R);

// count frequencies first + step·k, k = 0 .. count-1 (Hz).
std::vector<double> frequency_grid(double first_Hz, double step_Hz, std::size_t count);

// Powers along one span on the grid z_j = z0 + j·dz, j = 0 .. rows-1, with
// L = (rows-1)·dz and u(z) = exp(-pump_loss·(L - z)) the shape of a pump
// launched backwards from the end:
//   signal k:  signal_W·(1 + signal_step·k)·exp(-signal_loss·z + raman_rise·(1 + rise_step·k)·u(z))
//   pump:      pump_W·u(z)
// Losses are power rates (1/m); z is measured from the grid's first row.
struct SpanShape {
  std::size_t signals = 3, pumps = 2, rows = 21;
  double dz = 500.0, z0 = 0.0;
  double signal_W = 1e-3, signal_step = 0.0, pump_W = 0.2;
  double signal_loss = 0.0, pump_loss = 0.0, raman_rise = 0.0, rise_step = 0.0;
};

struct SpanProfiles {
  std::vector<double> z;      // rows positions
  std::vector<double> power;  // rows x (signals + pumps), column-major
};
SpanProfiles synthetic_span(const SpanShape& shape);

}  // namespace fixture

#endif
