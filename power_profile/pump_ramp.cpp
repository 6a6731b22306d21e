#include "power_profile/pump_ramp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace power_profile {

namespace {

// Minimum ramp length: at least 19 sweeps per span.
constexpr double kMinRampLength = 20.0;

// 10·log10(t)/10, the ratio in decades, as the ramp has always computed it.
double decades(double t) { return (std::log10(t) * 10) / 10; }

}  // namespace

double pump_ratio(double signal_total, double pump_total) { return std::fmax(pump_total / signal_total, 1.0); }

std::size_t pump_ramp_length(double t) {
  if (t == 1.0) return static_cast<std::size_t>(kMinRampLength);
  const double len = std::ceil(decades(t) * 100);
  // The length goes through a 32-bit integer. Only t = +inf (pumps over a
  // zero signal total) can leave its range, and converting that would be
  // undefined; such a ramp is NaN whatever its length, so take the minimum.
  double n = kMinRampLength;
  if (std::isfinite(len) && len >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
      len <= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    n = static_cast<double>(static_cast<std::int32_t>(len));
  }
  return static_cast<std::size_t>(std::max(n, kMinRampLength));
}

std::vector<double> pump_ramp(double t) {
  const std::size_t count = pump_ramp_length(t);
  if (t == 1.0) return std::vector<double>(count, 0.0);
  const double lambda = decades(t);
  const double n = static_cast<double>(count);
  std::vector<double> r(count);
  double sum = 0.0;
  for (std::size_t m = 0; m < count; ++m) {
    r[m] = (1 - static_cast<double>(m) / (n - 1)) * (lambda * 0.2);
    sum = sum + r[m];
  }
  const double scale = (std::log10(t) * 10) / sum;
  for (double& v : r) v = v * scale;
  return r;
}

}  // namespace power_profile
