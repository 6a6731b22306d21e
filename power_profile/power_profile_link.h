// Host-free driver of the power-profile module: the per-call working arrays,
// the solution of one span and the polynomial fits of its signals.
#ifndef LINK_TOOLKIT_POWER_PROFILE_LINK_H
#define LINK_TOOLKIT_POWER_PROFILE_LINK_H

#include <cstddef>
#include <vector>

#include "physics/raman.h"

namespace power_profile {

// The link as read from the parameter struct: counts and column-major arrays,
// each at least as long as its use below requires.
struct LinkFields {
  std::size_t Ns = 0, Np = 0, Nspan = 0;
  int deg = 0;
  double c = 0.0, deltaz = 0.0;
  const double* a_fiber = nullptr;           // Nspan
  const double* NA = nullptr;                // Nspan
  const double* Ls_km = nullptr;             // Nspan
  const double* center_signal = nullptr;     // Ns
  const double* freq_pump_Hz = nullptr;      // Np
  const double* P_signal_W = nullptr;        // (Nspan+1) x Ns
  const double* P_pump_W = nullptr;          // (Nspan+1) x Np
  const double* alpha_signal = nullptr;      // Nspan x Ns
  const double* alpha_pump = nullptr;        // Nspan x Np
  const double* direction_signal = nullptr;  // Ns
  const double* direction_pump = nullptr;    // Np
  const double* freq_Raman = nullptr;        // Nspan
  const double* C_R = nullptr;               // gain_rows x gain_cols
  const double* freq_C_R = nullptr;          // gain_rows x gain_cols
  std::size_t gain_rows = 0, gain_cols = 0;
};

// Samples of a span of `Ls_km` with step `deltaz`, trunc(L/dz) + 1, as a
// double so that callers can range-check it before converting.
double span_samples(double Ls_km, double deltaz);

// Arrays built once per call and shared by all spans.
struct LinkArrays {
  std::size_t N = 0;
  std::vector<double> f;       // N channel frequencies, signals then pumps
  std::vector<double> Pmat;    // (Nspan+1) x N launch powers (W)
  std::vector<double> A2;      // Nspan x N, twice the attenuation
  std::vector<double> Dir;     // N direction signs
  std::vector<double> ys, xs;  // gain curve of span s at s*gain_cols
  physics::FrequencyMatrices freq;
};

LinkArrays prepare_link(const LinkFields& in);

// Power of every channel at the nz samples of span s: nz x N, in mW.
std::vector<double> solve_span(const LinkFields& in, const LinkArrays& arrays, std::size_t s, std::size_t nz);

// Fits the normalised profile of every signal of span s (R is the span's
// nz x N solution in mW) and stores the coefficients, ascending powers, in
// the Nspan x Ns x (deg+1) array `fitting_coeffi`.
void fit_span(const LinkFields& in, std::size_t s, const double* R, std::size_t nz, double* fitting_coeffi);

}  // namespace power_profile

#endif
