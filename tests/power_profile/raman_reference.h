// An independent solution of a span's continuous power equations, for
// checking the converged solver: in log-powers u_k = ln P_k,
//   du_k/dz = -Dir_k·A2_k + Σ_i Cd(k,i)·exp(u_i),
// signals and co-propagating pumps (Dir > 0) launched at z = 0, the other
// pumps at z = L. It shares nothing with the solvers but the equations'
// coefficients: classical fourth-order Runge–Kutta with `substeps` steps per
// sample (no trapezoid, no fixed point), and Newton shooting on the
// log-powers at z = 0 of the channels launched at z = L, with a
// finite-difference Jacobian, until their powers at z = L match to 1e-11
// relative.
#ifndef LINK_TOOLKIT_TEST_RAMAN_REFERENCE_H
#define LINK_TOOLKIT_TEST_RAMAN_REFERENCE_H

#include <cstddef>
#include <vector>

namespace raman_reference {

struct Span {
  std::size_t Ns = 0, N = 0, nz = 0;
  double deltaz = 0.0;
  const double* Cd = nullptr;   // N×N, Cd(k,i) = Dir_k·C0(k,i), column-major
  const double* A2 = nullptr;   // N
  const double* Dir = nullptr;  // N
  const double* P0 = nullptr;   // N launch powers (W)
};

// Channel i at sample j (z = j·deltaz) is result[i + j·N], in W.
std::vector<double> solve(const Span& span, std::size_t substeps);

}  // namespace raman_reference

#endif
