// Fibre-physics primitives shared by the power-profile, ASE and interference
// modules: effective area, the sampled Raman gain curve and the pairwise Raman
// matrices of one span. All matrices are column-major N×N, element (i,k) at
// i + k·N. Nothing here keeps state or fails: non-finite gain elements are 0.
#pragma once

#include <cstddef>
#include <vector>

#include "physics/effective_area.h"
namespace parallel {
class ThreadPool;
}

namespace physics {

// effective_area(f, c, Fibre{a, NA}).
double effective_area(double f, double c, double NA, double a);

// Piecewise-linear value of the gain curve (xs ascending, ys values, n
// samples) at shift x, clamped at both ends; NaN gives the last value.
// Callers pass n >= 1; n == 0 reads nothing and gives 0.
double gain_curve_lookup(double x, const double* xs, const double* ys, std::size_t n);

// N×N Raman gain coefficients: the curve (measured with pump fR) at shift
// dF(i,k), rescaled to pump frequency Fp(i,k) by the signal-frequency ratio
// and the summed effective areas.
std::vector<double> raman_gain_matrix(std::size_t N, double c, double a, double NA, const double* dF, const double* Fp,
                                      double fR, const double* ys, const double* xs, std::size_t n);

// The four frequency matrices the coupling matrix needs; they depend only on
// the channel frequencies, so callers build them once and reuse them per span.
// Fk(i,k) = f_k, Fi(i,k) = f_i, dF1 = Fk - Fi, dF2 = Fi - Fk.
struct FrequencyMatrices {
  std::vector<double> Fk, Fi, dF1, dF2;
};
FrequencyMatrices frequency_matrices(std::size_t N, const double* f);

// Signed coupling matrix C of one span: C(k,i) is the coefficient by which
// the power of channel i changes channel k (gain from f_i >= f_k, depletion
// towards f_i < f_k). fm must come from frequency_matrices(N, f).
std::vector<double> raman_coupling_matrix(std::size_t N, const double* f, const FrequencyMatrices& fm, double c,
                                          double a, double NA, double fR, const double* ys, const double* xs,
                                          std::size_t n);

// Same, the two gain matrices formed side by side on the threads of `pool`
// (the result does not depend on its size).
std::vector<double> raman_coupling_matrix(std::size_t N, const double* f, const FrequencyMatrices& fm, double c,
                                          double a, double NA, double fR, const double* ys, const double* xs,
                                          std::size_t n, parallel::ThreadPool& pool);

// Same, building the frequency matrices itself.
std::vector<double> raman_coupling_matrix(std::size_t N, const double* f, double c, double a, double NA, double fR,
                                          const double* ys, const double* xs, std::size_t n);

}  // namespace physics
