#include "nli/span_parameters.h"

#include <cmath>

namespace nli {

void span_nonlinear_coefficients(double c, double n2, double NA, double a, const double* center, std::size_t Nch,
                                 double* gamma) {
  const double kTwoPi = 6.283185307179586, kPi = 3.141592653589793;
  // c/(2π·a·NA) once per span, then divided by each frequency.
  const double inv_v_scale = c / ((kTwoPi * a) * NA);
  const double gamma_scale = (kTwoPi / c) * n2;
  for (std::size_t ch = 0; ch < Nch; ++ch) {
    const double g = inv_v_scale / center[ch];
    const double W = 2.879 * std::pow(g, 6.0) + (0.65 + 1.619 * std::pow(g, 1.5));
    const double aeff = W * ((kPi * a * a) * W);
    gamma[ch] = (gamma_scale * center[ch]) / aeff;
  }
}

}  // namespace nli
