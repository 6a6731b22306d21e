// The diagonal format terms' inner loop (nli/diagonal_lanes_kernel.h) in the
// form this process runs: inline where the build targets AVX2 or AVX-512,
// else the widest of the forms compiled for AVX2 and AVX-512 that the
// processor has (the build's own form where it has neither). Every form
// gives the same bits.
#ifndef LINK_TOOLKIT_DIAGONAL_LANES_H
#define LINK_TOOLKIT_DIAGONAL_LANES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "simd/lanes.h"

namespace nli {

// What a read of one packed table needs (PackedAntiderivative, see
// egn_integrals.h): its edges (Re Q, Im Q, Re g, Im g each), cell width,
// reach and tail.
struct TableView {
  const double* edges;
  double h, inverse_h, Y, tail_inverse;
  double tail_log_re, tail_log_im, end_re, end_im, g0_re, g0_im;
  std::int64_t last_cell;
  bool flat_tail;
};

// The two values of a span that the loop needs: a = 4π²·β2 and its amplitude.
struct SpanView {
  double a, amplitude;
};

// Eight nodes, one per lane: ν2, the ends of ν1 and the weight (lanes
// without a node carry weight 0).
struct NodeBlock {
  double nu2[simd::kLanes], hi[simd::kLanes], lo[simd::kLanes], w[simd::kLanes];
};

// One form of the loop: Q of a table at eight points, and one step of eight
// nodes through the spans for the cross-channel and for the self-channel
// terms (their contracts in nli/diagonal_lanes_kernel.h).
struct DiagonalLaneKernels {
  void (*read8)(const TableView& t, const double* y, double* re, double* im);
  void (*diagonal_block)(const SpanView* spans, const TableView* tables, std::size_t count, const NodeBlock& block,
                         double* sums);
  void (*correction_block)(const SpanView* spans, const TableView* tables, std::size_t count, const NodeBlock& block,
                           double wf, double* diagonal, double* W_re, double* W_im);
};

// The form calls use.
const DiagonalLaneKernels& diagonal_lane_kernels();

// Every form this processor can run, the build's own first (for the tests).
std::vector<DiagonalLaneKernels> diagonal_lane_kernels_this_processor_runs();

}  // namespace nli

#endif
