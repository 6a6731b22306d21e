// The converged solver's fused multiply-add loops (converged_product_kernel.h)
// as functions: inline in a build for a processor with fused multiply-adds,
// and in a portable build compiled for the best instruction set this
// processor has, picked once. Every form gives the same bits.
#ifndef LINK_TOOLKIT_CONVERGED_PRODUCT_H
#define LINK_TOOLKIT_CONVERGED_PRODUCT_H

#include <cstddef>
#include <vector>

#include "simd/lanes.h"

namespace power_profile {

// coupled_product_kernel and scale_by_series_kernel of one instruction set.
struct ConvergedKernels {
  void (*product)(const double* C, std::size_t ldc, std::size_t blocks, const double* pf, std::size_t nf,
                  const double* pb, std::size_t nb, bool descending, double* column, double* y);
  void (*scale_by_series)(const double* before, const double* moves, std::size_t blocks, double* out);
};

// The form for this processor, picked once.
const ConvergedKernels& converged_kernels();
// Every compiled form this processor runs (the build's own first), so that
// tests hold each against the others.
std::vector<ConvergedKernels> converged_kernels_this_processor_runs();

}  // namespace power_profile

#endif
