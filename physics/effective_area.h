// Effective area of the fundamental mode of a step-index fibre, by Marcuse's
// fit of the mode-field radius against the inverse V number.
#ifndef LINK_TOOLKIT_EFFECTIVE_AREA_H
#define LINK_TOOLKIT_EFFECTIVE_AREA_H

namespace physics {

// The fibre of a span: core radius a (m) and numerical aperture NA.
struct Fibre {
  double core_radius;
  double NA;
};

// Area (m²) from g = 1/V: w = 2.879·g^6 + (0.65 + 1.619·g^1.5), A = w·(π·a²·w).
double marcuse_area(double inverse_v, double core_radius);

// Area at frequency f (Hz) with the speed of light c: g = c / ((2π·a·NA)·f).
// The Raman gain matrices use this rounding.
double effective_area(double f, double c, const Fibre& fibre);

// c/(2π·a·NA): the interference modules form it once per span and divide it
// by each channel's frequency, g = (c/(2π·a·NA)) / f, which rounds
// differently from effective_area(); their results keep that rounding.
double inverse_v_scale(double c, const Fibre& fibre);

}  // namespace physics

#endif
