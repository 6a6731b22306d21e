#include "nli/span_parameters.h"

#include "physics/constants.h"
#include "physics/effective_area.h"

namespace nli {

void span_nonlinear_coefficients(double c, double n2, double NA, double a, const double* center, std::size_t Nch,
                                 double* gamma) {
  // c/(2π·a·NA) once per span, then divided by each frequency.
  const double inv_v_scale = physics::inverse_v_scale(c, physics::Fibre{a, NA});
  const double gamma_scale = (physics::kTwoPi / c) * n2;
  for (std::size_t ch = 0; ch < Nch; ++ch) {
    const double aeff = physics::marcuse_area(inv_v_scale / center[ch], a);
    gamma[ch] = (gamma_scale * center[ch]) / aeff;
  }
}

}  // namespace nli
