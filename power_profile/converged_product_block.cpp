// The converged solver's loops and passes as functions of their own,
// compiled once for AVX2 and once for AVX-512 (power_profile/CMakeLists.txt),
// for portable builds to pick from at run time. Nothing but the kernels lives
// here: every inline function this file instantiates carries the instruction
// set in its name.
#include <cstddef>

#include "power_profile/converged_pass_kernel.h"
#include "power_profile/converged_product_kernel.h"

namespace power_profile {

#if defined(LINK_SIMD_AVX512)
#define LINK_CONVERGED_NAME(name) name##_avx512
#elif defined(LINK_SIMD_AVX2)
#define LINK_CONVERGED_NAME(name) name##_avx2
#else
#error "converged_product_block.cpp is compiled for AVX2 or AVX-512 only"
#endif

void LINK_CONVERGED_NAME(coupled_product)(const double* C, std::size_t ldc, std::size_t blocks, const double* pf,
                                          std::size_t nf, const double* pb, std::size_t nb, bool descending,
                                          double* column, double* y) {
  coupled_product_kernel(C, ldc, blocks, pf, nf, pb, nb, descending, column, y);
}

void LINK_CONVERGED_NAME(scale_by_series)(const double* before, const double* moves, std::size_t blocks, double* out) {
  scale_by_series_kernel(before, moves, blocks, out);
}

ForwardPass LINK_CONVERGED_NAME(forward_pass)(const PassViews& v) { return forward_pass_kernel(v); }

double LINK_CONVERGED_NAME(backward_pass)(const PassViews& v) { return backward_pass_kernel(v); }

}  // namespace power_profile
