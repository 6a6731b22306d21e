/*
 * Gathers the converged solver's coupling product, series scaling and two passes into
 * ConvergedKernels tables, one table per compiled form. The build's own inline form is always
 * present. Where the separately compiled blocks are linked, the AVX2 and AVX-512 forms are added
 * when the processor runs them. converged_kernels chooses one table, once, and solvers use it by
 * default.
 */
#include "power_profile/converged_product.h"

#include "power_profile/converged_pass_kernel.h"
#include "power_profile/converged_product_kernel.h"
#include "simd/processor.h"

namespace power_profile {

#if defined(LINK_TOOLKIT_CONVERGED_BLOCKS)
// Defined in converged_product_block.cpp, which is compiled once per instruction set with its
// naming macro adding the suffix.
void coupled_product_avx512(const double* C, std::size_t ldc, std::size_t blocks, const double* pf, std::size_t nf,
                            const double* pb, std::size_t nb, bool descending, double* column, double* y);
void scale_by_series_avx512(const double* before, const double* moves, std::size_t blocks, double* out);
void coupled_product_avx2(const double* C, std::size_t ldc, std::size_t blocks, const double* pf, std::size_t nf,
                          const double* pb, std::size_t nb, bool descending, double* column, double* y);
void scale_by_series_avx2(const double* before, const double* moves, std::size_t blocks, double* out);
ForwardPass forward_pass_avx512(const PassViews& v);
double backward_pass_avx512(const PassViews& v);
ForwardPass forward_pass_avx2(const PassViews& v);
double backward_pass_avx2(const PassViews& v);
#endif

namespace {

// The build's own form: inline fused multiply-adds where it targets a
// processor that has them, a call of std::fma per lane where not.
void coupled_product_own(const double* C, std::size_t ldc, std::size_t blocks, const double* pf, std::size_t nf,
                         const double* pb, std::size_t nb, bool descending, double* column, double* y) {
  coupled_product_kernel(C, ldc, blocks, pf, nf, pb, nb, descending, column, y);
}

void scale_by_series_own(const double* before, const double* moves, std::size_t blocks, double* out) {
  scale_by_series_kernel(before, moves, blocks, out);
}

ForwardPass forward_pass_own(const PassViews& v) { return forward_pass_kernel(v); }

double backward_pass_own(const PassViews& v) { return backward_pass_kernel(v); }

// The own form's table: first in every list, and the choice in builds that target AVX2 or AVX-512.
constexpr ConvergedKernels kOwn{coupled_product_own, scale_by_series_own, forward_pass_own, backward_pass_own};

}  // namespace

std::vector<ConvergedKernels> converged_kernels_this_processor_runs() {
  // The order, own then AVX2 then AVX-512, keeps the widest set last. On an AVX2-only processor
  // the list is {own, avx2}. Without the linked blocks it holds only kOwn.
  std::vector<ConvergedKernels> forms{kOwn};
#if defined(LINK_TOOLKIT_CONVERGED_BLOCKS)
  if (simd::processor_runs_avx2())
    forms.push_back({coupled_product_avx2, scale_by_series_avx2, forward_pass_avx2, backward_pass_avx2});
  if (simd::processor_runs_avx512())
    forms.push_back({coupled_product_avx512, scale_by_series_avx512, forward_pass_avx512, backward_pass_avx512});
#endif
  return forms;
}

const ConvergedKernels& converged_kernels() {
  // A function-local static, so the choice is made once, on first call, even when several threads
  // call at the same time.
  static const ConvergedKernels kernels = [] {
#if defined(LINK_SIMD_AVX512) || defined(LINK_SIMD_AVX2)
    // Built for this processor's fused multiply-adds: the own form is the best.
    return kOwn;
#else
    // The last form listed has the widest instruction set.
    return converged_kernels_this_processor_runs().back();
#endif
  }();
  return kernels;
}

}  // namespace power_profile
