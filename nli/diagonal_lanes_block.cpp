// The diagonal format terms' inner loop compiled once for AVX2 and once for
// AVX-512 (nli/CMakeLists.txt), for portable builds to pick from at run
// time. Nothing but the kernels lives here: every inline function this file
// instantiates carries the instruction set in its name.
#include <cstddef>

#include "nli/diagonal_lanes_kernel.h"

namespace nli {

#if defined(LINK_SIMD_AVX512)
#define LINK_DIAGONAL_NAME(name) name##_avx512
#elif defined(LINK_SIMD_AVX2)
#define LINK_DIAGONAL_NAME(name) name##_avx2
#else
#error "diagonal_lanes_block.cpp is compiled for AVX2 or AVX-512 only"
#endif

void LINK_DIAGONAL_NAME(read8)(const TableView& t, const double* y, double* re, double* im) {
  read8_kernel(t, y, re, im);
}

void LINK_DIAGONAL_NAME(diagonal_block)(const SpanView* spans, const TableView* tables, std::size_t count,
                                        const NodeBlock& block, double* sums) {
  diagonal_block_kernel(spans, tables, count, block, sums);
}

void LINK_DIAGONAL_NAME(correction_block)(const SpanView* spans, const TableView* tables, std::size_t count,
                                          const NodeBlock& block, double wf, double* diagonal, double* W_re,
                                          double* W_im) {
  correction_block_kernel(spans, tables, count, block, wf, diagonal, W_re, W_im);
}

}  // namespace nli
