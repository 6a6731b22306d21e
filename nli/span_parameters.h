// Fibre quantities of one span as the interference cores form them, shared so
// that the self- and cross-channel interference use the same values bit for
// bit: the dispersion expanded around the reference frequency, and the
// nonlinear coefficient of every channel.
#ifndef LINK_TOOLKIT_SPAN_PARAMETERS_H
#define LINK_TOOLKIT_SPAN_PARAMETERS_H

#include <cstddef>

namespace nli {

// Dispersion coefficients of a span in SI units (s²/m, s³/m, s⁴/m).
struct SpanDispersion {
  double b2, b3, b4;
};

// From the fields in ps²/km, ps³/km and ps⁴/km.
inline SpanDispersion span_dispersion(double beta2_ps_2_per_km, double beta3_ps_3_per_km, double beta4_ps_4_per_km) {
  return {beta2_ps_2_per_km * 1e-27, beta3_ps_3_per_km * 1e-39, beta4_ps_4_per_km * 1e-51};
}

// β2 (s²/m, signed) at delta_f Hz from the reference frequency:
// b2 + 2π·b3·Δ + 2π²·b4·Δ², in this order of operations.
inline double effective_beta2(const SpanDispersion& d, double delta_f) {
  return ((d.b3 * 6.283185307179586) * delta_f + d.b2) + (delta_f * delta_f) * (d.b4 * 19.739208802178716);
}

// γ (1/(W·m)) of each of the Nch channels at centre frequencies `center` (Hz)
// in a span with nonlinear index n2 (m²/W), numerical aperture NA and core
// radius a (m); c is the speed of light (m/s). The effective area is the
// fitted step-index formula in V-number form.
void span_nonlinear_coefficients(double c, double n2, double NA, double a, const double* center, std::size_t Nch,
                                 double* gamma);

}  // namespace nli

#endif
