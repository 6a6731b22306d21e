#include "physics/effective_area.h"

#include <cmath>

#include "physics/constants.h"

namespace physics {

double marcuse_area(double inverse_v, double core_radius) {
  const double g = inverse_v, a = core_radius;
  const double w = 2.879 * std::pow(g, 6.0) + (0.65 + 1.619 * std::pow(g, 1.5));
  return w * ((kPi * a * a) * w);
}

double effective_area(double f, double c, const Fibre& fibre) {
  return marcuse_area(c / (((kTwoPi * fibre.core_radius) * fibre.NA) * f), fibre.core_radius);
}

double inverse_v_scale(double c, const Fibre& fibre) { return c / ((kTwoPi * fibre.core_radius) * fibre.NA); }

}  // namespace physics
