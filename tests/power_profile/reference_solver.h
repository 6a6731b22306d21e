// Test-only evaluations of the span solve, for checking the solver:
// - the dense reference: the same fixed-point method written with whole
//   matrices and plain loops (the running integrals as a product with the
//   nz×nz trapezoid weights, every exponential by std::exp);
// - the solver itself with a given thread count, its powers in mW as an nz×N
//   matrix (column-major), the form the reference gives too.
#ifndef LINK_TOOLKIT_TEST_REFERENCE_SOLVER_H
#define LINK_TOOLKIT_TEST_REFERENCE_SOLVER_H

#include <cstddef>
#include <vector>

#include "power_profile/span_solver.h"

namespace reference_solver {

// The n×n matrix W (column-major) such that row k of S·W is the running
// trapezoid integral of row k of S over the steps h. With next = min(i+1, n-1):
// W(i,j) = 0 (j < i), h_i/2 (j == i), (h_i + h_next)/2 (j > i).
void cumulative_trapezoid_weights(std::size_t n, const double* h, double* W);

// The dense reference solve of a span, in mW (nz×N).
std::vector<double> dense_profiles(const power_profile::SpanInputs& in);

// SpanSolver on a pool of `threads` threads (not capped to this machine's
// CPUs, so that splits wider than the machine are exercised), in mW (nz×N).
std::vector<double> solver_profiles(const power_profile::SpanInputs& in, std::size_t threads = 1);

}  // namespace reference_solver

#endif
