// Distributed Raman ASE of one span: the thermal phonon occupancy, the
// right-hand side of the ASE equations, one classical Runge-Kutta step and the
// integration over the span in 1000 steps along a sampled power profile.
// Matrices are column-major, element (i,k) of an M-row matrix at i + k*M.
#ifndef LINK_TOOLKIT_ASE_PROPAGATION_H
#define LINK_TOOLKIT_ASE_PROPAGATION_H

#include <cstddef>
#include <vector>

namespace ase {

// Steps of one span; a 1001st follows when the running sum of z falls short
// of the span end by rounding.
constexpr int kSpanSteps = 1000;
// A sample counts as reached when the step end lies within this of it (m).
constexpr double kRecordTolerance = 1e-12;

// How the right-hand side is formed.  Both give bit-identical results.
enum class Evaluation {
  plain,     // every derivative forms its two N-term sums from the profile row
  row_sums,  // the sums are formed once per profile row and reused by every
             // derivative that reads that row
};

// N x N occupancy weights of the spontaneous term for channel frequencies f:
// n+1 where f(k) > f(i), -n where f(k) < f(i), with n = 1/(exp(|df| h/(kB T)) - 1);
// zero on equal frequencies and wherever the value is NaN.
std::vector<double> thermal_occupancy_matrix(std::size_t N, const double* f, double h_Planck, double k_Boltz,
                                             double T_room);

// What the right-hand side reads for one span; all arrays are read in place.
struct SpanData {
  std::size_t N = 0;              // channels
  std::size_t R = 0;              // profile rows, at least 1
  const double* Pprof = nullptr;  // R x N channel powers (W)
  const double* K = nullptr;      // N x N Raman coupling, no direction signs
  const double* Theta = nullptr;  // N x N thermal occupancy
  const double* alpha = nullptr;  // N power loss rates (1/m)
  double h = 0.0;                 // Planck constant
  const double* nu = nullptr;     // N centre frequencies (Hz)
  const double* B = nullptr;      // N noise bandwidths (Hz), 0 for pumps
  double dz = 0.0;                // spacing of the profile rows (m)
};

// Profile row read at position z: trunc(z/dz), clamped to 0 .. R-1 before it
// becomes an index, so that a point past the last row reads the last row and a
// negative or NaN position reads row 0.
std::size_t profile_row(double z, double dz, std::size_t R);

// dA/dz at z for state A (N values), evaluated as written: both sums over k
// in ascending order from 0.
void ase_derivative(double z, const double* A, const SpanData& span, double* dA);

// One classical Runge-Kutta step of length H from z, in place on A; `scratch`
// holds 5N doubles.
void rk4_step(double z, double* A, double H, const SpanData& span, double* scratch);

// Integrates from A0 at zg[0] to zg[R-1] in 1000 (or 1001) steps and writes
// each sample row q of Rec (R x N, zero-filled by the caller) with the state at
// the end of the first step that reaches zg[q].  Nothing is written unless
// zg[R-1] > zg[0].
void propagate_ase(const double* zg, const double* A0, const SpanData& span, double* Rec,
                   Evaluation how = Evaluation::row_sums);

}  // namespace ase

#endif
