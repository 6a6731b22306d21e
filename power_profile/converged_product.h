// The converged solver's fused multiply-add loops (converged_product_kernel.h)
// and its two passes (converged_pass_kernel.h) as functions: inline in a build for a processor with fused multiply-adds,
// and in a portable build compiled for the best instruction set this
// processor has, picked once. Every form gives the same bits.
#ifndef LINK_TOOLKIT_CONVERGED_PRODUCT_H
#define LINK_TOOLKIT_CONVERGED_PRODUCT_H

#include <cstddef>
#include <vector>

#include "simd/lanes.h"

namespace power_profile {

// What the solver's passes read and write, as plain arrays (the solver's
// state; converged_pass_kernel.h says what each pass does with it).
struct PassViews {
  const double* h;  // nz sample spacings
  const double* z;  // nz positions
  std::size_t nz;
  std::size_t N, nf, ldf, ld;  // channels, forward rows, padded forward rows, all padded rows
  double* P;                   // ld x nz profile: forward rows, then backward rows
  double* E;                   // ldf x nz forward exponents, or null where none are kept
  const double* CF;            // coupling of the forward rows (ldf rows, N columns)
  const double* CB;            // of the backward rows (ld - ldf rows)
  const double* slope;         // per row
  const double* launch;        // per row
  const double* counted;       // per forward row: 1 for a row with power, else 0
  double rowsum_f, rowsum_b, inner_tol;
  const std::size_t* active;  // the mixed rows (na of them)
  std::size_t na;
  const double* log_launch;  // their log launch powers
  double* gx;                // na x nz: their log-powers, as a backward pass makes them
  double* column;            // N doubles of scratch for the product
  double* work;              // 7 x 8 x (blocks of the larger row set) doubles, 64-byte aligned
};

// What a forward pass leaves: the largest exponent correction a step of its
// march left undone, and the largest change of a forward row's exponent
// since the pass before, both in nepers.
struct ForwardPass {
  double inner = 0.0, change = 0.0;
};

// coupled_product_kernel, scale_by_series_kernel and the two passes of one
// instruction set.
struct ConvergedKernels {
  void (*product)(const double* C, std::size_t ldc, std::size_t blocks, const double* pf, std::size_t nf,
                  const double* pb, std::size_t nb, bool descending, double* column, double* y);
  void (*scale_by_series)(const double* before, const double* moves, std::size_t blocks, double* out);
  ForwardPass (*forward_pass)(const PassViews& v);
  double (*backward_pass)(const PassViews& v);
};

// The form for this processor, picked once.
const ConvergedKernels& converged_kernels();
// Every compiled form this processor runs (the build's own first), so that
// tests hold each against the others.
std::vector<ConvergedKernels> converged_kernels_this_processor_runs();

}  // namespace power_profile

#endif
