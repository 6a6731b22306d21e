// Host-free core of the power-profile module: the per-call working arrays,
// the solution of every span, the profiles in W and the polynomial fits of
// the signals.
#ifndef LINK_TOOLKIT_POWER_PROFILE_LINK_H
#define LINK_TOOLKIT_POWER_PROFILE_LINK_H

#include <cstddef>
#include <optional>
#include <vector>

#include "physics/gain_curve.h"
#include "physics/raman.h"

namespace power_profile {

// Which solver finds the profiles: the fixed pump ramp (every pump pinned at
// the span end), or the converged boundary-value solve (co-propagating pumps
// launched at z = 0), iterated to solver_tol_dB.
enum class SolverKind { ramp, converged };

// The link as read from the parameter struct: counts and column-major arrays,
// each at least as long as its use below requires.
struct ProfileFields {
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
  physics::GainCurveTable gain_curves;       // C_R and freq_C_R, a row per span
  SolverKind solver = SolverKind::ramp;
  double solver_tol_dB = 1e-6;  // converged solver only
};

// What the converged solver reports per span (arrays of Nspan), and the
// first span (from 0) it gave up on, if any.
struct ConvergenceOutputs {
  double* iterations = nullptr;
  double* residual_dB = nullptr;
  std::optional<std::size_t> not_converged;
};

// Samples of a span of `Ls_km` with step `deltaz`, trunc(L/dz) + 1, as a
// double so that callers can range-check it before converting.
double span_samples(double Ls_km, double deltaz);

// Arrays built once per call and shared by all spans.
struct LinkArrays {
  std::size_t N = 0;
  std::vector<double> f;                      // N channel frequencies, signals then pumps
  std::vector<double> Pmat;                   // (Nspan+1) x N launch powers (W)
  std::vector<double> A2;                     // Nspan x N, twice the attenuation
  std::vector<double> Dir;                    // N direction signs
  std::vector<physics::GainCurveRow> curves;  // the gain curve of every span
  physics::FrequencyMatrices freq;
};

LinkArrays prepare_link(const ProfileFields& in);

// Solves every span with `threads` threads (at least 1) and writes, into
// arrays the caller allocated:
// - profiles[s], span s's nz[s] x (N+1) matrix: channel powers in W (the
//   solver's mW divided by 1000), then the positions z_j = j·deltaz;
// - fitting_coeffi, Nspan x Ns x (deg+1): for signal c of span s the
//   coefficients of the fit to P_c(z)/P_c(0), ascending powers of z.
// Spans are independent: with at least as many spans as threads they are
// solved side by side, one per thread, and the spans left over have their
// sweeps split across all threads. The results are the same for every thread
// count, bit for bit.
// Returns the first span (from 0) whose solution holds a NaN, if any; the
// outputs are then incomplete and the caller discards them. With the
// converged solver, `convergence` (when given) receives the iterations and
// residual of every span solved, and the first span that did not converge
// when that comes before any NaN (the outputs are then incomplete too). No
// host function is called.
std::optional<std::size_t> compute_power_profiles(const ProfileFields& in, const std::size_t* nz, std::size_t threads,
                                                  double* const* profiles, double* fitting_coeffi,
                                                  ConvergenceOutputs* convergence = nullptr);

// What a call of compute_power_profiles with these fields, sample counts and
// thread count needs: the outputs the caller allocates, the bytes the call
// itself allocates at most (the per-call arrays, the working arrays of every
// span solved at once and each thread's buffers), and an upper estimate of
// its arithmetic operations.
struct CallEstimate {
  double output_bytes = 0.0;
  double working_bytes = 0.0;
  double operations = 0.0;
};
CallEstimate estimate_call(const ProfileFields& in, const std::size_t* nz, std::size_t threads);

}  // namespace power_profile

#endif
