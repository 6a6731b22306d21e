// The sampled Raman gain curve of a span: gain efficiency against frequency
// shift, interpolated linearly and held constant beyond both ends.
#ifndef LINK_TOOLKIT_GAIN_CURVE_H
#define LINK_TOOLKIT_GAIN_CURVE_H

#include <cstddef>
#include <vector>

namespace physics {

// A view of n samples: shift (Hz, ascending) and gain (1/(W·m)).
struct GainCurve {
  const double* shift;
  const double* gain;
  std::size_t n;
};

// The curve at `shift`, clamped at both ends; NaN gives the last value.
// n == 0 reads nothing and gives 0.
double gain_curve_lookup(const GainCurve& curve, double shift);

// The gain curves of all spans as the struct holds them: two column-major
// rows x cols matrices, row s of both belonging to span s.
struct GainCurveTable {
  const double* gain = nullptr;   // C_R, 1/(W·m)
  const double* shift = nullptr;  // freq_C_R, Hz
  std::size_t rows = 0, cols = 0;
};

// Row s of the table, copied into contiguous samples.
struct GainCurveRow {
  std::vector<double> shift, gain;
  GainCurve curve() const { return GainCurve{shift.data(), gain.data(), shift.size()}; }
};
GainCurveRow gain_curve_row(const GainCurveTable& table, std::size_t s);

}  // namespace physics

#endif
