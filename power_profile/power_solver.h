// Steady-state Raman power evolution of one span: a fixed-point solver of the
// coupled power equations in integral form, with the pumps raised to full
// power along a dB ramp. Arrays are column-major with explicit counts.
#pragma once

#include <cstddef>
#include <vector>

namespace power_profile {

// Fills the n×n matrix W (column-major) so that row k of S·W is the running
// trapezoid integral of row k of S over the steps h (h[0] is the step before
// sample 0; the driver passes 0). With next = min(i+1, n-1):
// W(i,j) = 0 (j < i), h_i/2 (j == i), (h_i + h_next)/2 (j > i).
void cumulative_trapezoid_weights(std::size_t n, const double* h, double* W);

// Pump ramp in dB for a pump-to-signal ratio t >= 1: at least 20 entries
// falling linearly to 0 and summing to 10·log10(t). t = +inf gives 20 NaN
// entries (the solve then comes out NaN and the driver reports divergence).
std::vector<double> pump_ramp(double t);

// How the second product of a sweep, (Cd·S)·W, is evaluated.
enum class WeightProduct {
  structured,  // running prefix sum over the columns: O(N·nz), W never formed
  dense,       // W materialised (nz×nz) and multiplied: the reference
};

// X = (Cd·S)·W with W = cumulative_trapezoid_weights(nz, h). Cd is N×N, S and
// X are N×nz; Y (N×nz) receives Cd·S. For `dense`, W must hold the nz×nz
// weights and h is not read; for `structured`, W is not read (may be null).
// X may be the same array as S (S is read only while forming Y).
// Non-finite entries of Cd·S poison X exactly as the dense product does
// (0·inf = NaN below the diagonal), so both paths flag the same divergence.
void coupled_trapezoid_product(std::size_t N, std::size_t nz, const double* Cd, const double* S, const double* h,
                               const double* W, WeightProduct product, double* Y, double* X);

// Power profiles of one span. Ns signals first, then N - Ns pumps. Cd is the
// N×N coupling matrix with the direction signs applied (Cd(k,i) =
// Dir_k·C0(k,i)); h holds the nz steps of the z grid (0, Δz, …, Δz) that
// define the trapezoid weights; P0 launch powers (W), A2 = 2·alpha (1/m),
// z the nz samples (m), Dir the N directions (±1).
// Returns the nz×N matrix (column-major) of powers in mW: signals launched
// at z[0], pumps pinned to their launch power at z[nz-1].
std::vector<double> solve_power_profiles(std::size_t Ns, std::size_t N, const double* Cd, const double* h,
                                         const double* P0, const double* A2, const double* z, std::size_t nz,
                                         const double* Dir, WeightProduct product = WeightProduct::structured);

}  // namespace power_profile
