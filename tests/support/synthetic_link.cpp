#include "tests/support/synthetic_link.h"

#include <cmath>

namespace fixture {

double field_attenuation(double dB_per_km) { return dB_per_km / (20.0 * std::log10(std::exp(1.0))) / 1000.0; }

double power_attenuation(double dB_per_km) { return 2.0 * field_attenuation(dB_per_km); }

const GainCurveSamples& silica_like_gain_curve() {
  static const GainCurveSamples curve = [] {
    const double shift_THz[] = {0, 2, 4, 6, 8, 10, 12, 13.2, 14, 15, 16, 18, 20, 25};
    const double gain[] = {0, 0.6, 1.2, 1.7, 2.1, 2.6, 3.4, 4.0, 3.6, 2.0, 1.2, 0.8, 0.5, 0.1};
    GainCurveSamples c;
    for (std::size_t j = 0; j < 14; ++j) {
      c.shift.push_back(shift_THz[j] * 1e12);
      c.gain.push_back(gain[j] * 1e-4);
    }
    return c;
  }();
  return curve;
}

void gain_curve_per_span(const GainCurveSamples& curve, std::size_t spans, std::vector<double>& freq_C_R,
                         std::vector<double>& C_R) {
  const std::size_t n = curve.shift.size();
  freq_C_R.resize(spans * n);
  C_R.resize(spans * n);
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t s = 0; s < spans; ++s) {
      freq_C_R[s + j * spans] = curve.shift[j];
      C_R[s + j * spans] = curve.gain[j];
    }
}

std::vector<double> frequency_grid(double first_Hz, double step_Hz, std::size_t count) {
  std::vector<double> f(count);
  for (std::size_t k = 0; k < count; ++k) f[k] = first_Hz + step_Hz * static_cast<double>(k);
  return f;
}

SpanProfiles synthetic_span(const SpanShape& k) {
  const std::size_t R = k.rows, N = k.signals + k.pumps;
  const double L = static_cast<double>(R - 1) * k.dz;
  SpanProfiles s;
  s.z.resize(R);
  s.power.resize(R * N);
  for (std::size_t j = 0; j < R; ++j) {
    const double z = static_cast<double>(j) * k.dz;
    s.z[j] = k.z0 + z;
    const double u = std::exp(-k.pump_loss * (L - z));
    for (std::size_t c = 0; c < k.signals; ++c)
      s.power[j + c * R] =
          k.signal_W * (1.0 + k.signal_step * static_cast<double>(c)) *
          std::exp(-k.signal_loss * z + k.raman_rise * (1.0 + k.rise_step * static_cast<double>(c)) * u);
    for (std::size_t c = k.signals; c < N; ++c) s.power[j + c * R] = k.pump_W * u;
  }
  return s;
}

}  // namespace fixture
