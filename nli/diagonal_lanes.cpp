#include "nli/diagonal_lanes.h"

#include "nli/diagonal_lanes_kernel.h"
#include "simd/processor.h"

namespace nli {

#if defined(LINK_TOOLKIT_DIAGONAL_BLOCKS)
#define LINK_DECLARE_DIAGONAL_FORM(isa)                                                                                \
  void read8_##isa(const TableView& t, const double* y, double* re, double* im);                                       \
  void diagonal_block_##isa(const SpanView* spans, const TableView* tables, std::size_t count, const NodeBlock& block, \
                            double* sums);                                                                             \
  void correction_block_##isa(const SpanView* spans, const TableView* tables, std::size_t count,                       \
                              const NodeBlock& block, double wf, double* diagonal, double* W_re, double* W_im);
LINK_DECLARE_DIAGONAL_FORM(avx2)
LINK_DECLARE_DIAGONAL_FORM(avx512)
#undef LINK_DECLARE_DIAGONAL_FORM
#endif

namespace {

// The build's own form: inline lanes of the instruction set it targets.
void read8_own(const TableView& t, const double* y, double* re, double* im) { read8_kernel(t, y, re, im); }

void diagonal_block_own(const SpanView* spans, const TableView* tables, std::size_t count, const NodeBlock& block,
                        double* sums) {
  diagonal_block_kernel(spans, tables, count, block, sums);
}

void correction_block_own(const SpanView* spans, const TableView* tables, std::size_t count, const NodeBlock& block,
                          double wf, double* diagonal, double* W_re, double* W_im) {
  correction_block_kernel(spans, tables, count, block, wf, diagonal, W_re, W_im);
}

}  // namespace

std::vector<DiagonalLaneKernels> diagonal_lane_kernels_this_processor_runs() {
  std::vector<DiagonalLaneKernels> forms{{read8_own, diagonal_block_own, correction_block_own}};
#if defined(LINK_TOOLKIT_DIAGONAL_BLOCKS)
  if (simd::processor_runs_avx2()) forms.push_back({read8_avx2, diagonal_block_avx2, correction_block_avx2});
  if (simd::processor_runs_avx512()) forms.push_back({read8_avx512, diagonal_block_avx512, correction_block_avx512});
#endif
  return forms;
}

const DiagonalLaneKernels& diagonal_lane_kernels() {
  static const DiagonalLaneKernels kernels = [] {
#if defined(LINK_SIMD_AVX512) || defined(LINK_SIMD_AVX2)
    // Built for this processor's vectors: the own form is the best.
    return DiagonalLaneKernels{read8_own, diagonal_block_own, correction_block_own};
#else
    // The last form listed has the widest instruction set.
    return diagonal_lane_kernels_this_processor_runs().back();
#endif
  }();
  return kernels;
}

}  // namespace nli
