#include "physics/gain_curve.h"

namespace physics {

double gain_curve_lookup(const GainCurve& curve, double shift) {
  const std::size_t n = curve.n;
  const double *xs = curve.shift, *ys = curve.gain;
  if (n == 0) return 0.0;
  std::size_t i = 0;
  while (i < n && !(shift < xs[i])) ++i;
  if (i == n) return ys[n - 1];  // at/above the top, or NaN
  if (i == 0) return ys[0];
  // Deliberately the line through sample i written as ys[i] - xs[i]·s + x·s.
  const double s = (ys[i] - ys[i - 1]) / (xs[i] - xs[i - 1]);
  return (ys[i] - xs[i] * s) + shift * s;
}

GainCurveRow gain_curve_row(const GainCurveTable& table, std::size_t s) {
  const std::size_t rows = table.rows, n = table.cols;
  const double *gain = table.gain, *shift = table.shift;
  GainCurveRow row;
  row.shift.resize(n);
  row.gain.resize(n);
  for (std::size_t j = 0; j < n; ++j) {
    row.gain[j] = gain[s + j * rows];
    row.shift[j] = shift[s + j * rows];
  }
  return row;
}

}  // namespace physics
