// The pairwise Raman matrices of one span, shared by the power-profile and
// ASE modules. All matrices are column-major N×N, element (i,k) at
// i + k·N. Nothing here keeps state or fails: non-finite gain elements are 0.
#pragma once

#include <cstddef>
#include <vector>

#include "physics/effective_area.h"
#include "physics/gain_curve.h"

namespace parallel {
class ThreadPool;
}

namespace physics {

// N×N Raman gain coefficients: the curve (measured with pump fR) at shift
// dF(i,k), rescaled to pump frequency Fp(i,k) by the signal-frequency ratio
// and the summed effective areas.
std::vector<double> raman_gain_matrix(std::size_t N, double c, const Fibre& fibre, const double* dF, const double* Fp,
                                      double fR, const GainCurve& curve);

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
                                          const Fibre& fibre, double fR, const GainCurve& curve);

// Same, its columns formed side by side on the threads of `pool`
// (the result does not depend on its size).
std::vector<double> raman_coupling_matrix(std::size_t N, const double* f, const FrequencyMatrices& fm, double c,
                                          const Fibre& fibre, double fR, const GainCurve& curve,
                                          parallel::ThreadPool& pool);

// Same, building the frequency matrices itself.
std::vector<double> raman_coupling_matrix(std::size_t N, const double* f, double c, const Fibre& fibre, double fR,
                                          const GainCurve& curve);

}  // namespace physics
