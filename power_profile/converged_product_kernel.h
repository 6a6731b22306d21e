// The converged solver's two loops of fused multiply-adds, written once over
// lanes: the coupling product of a profile column (one chain per row, in a
// fixed order) and the powers a march step predicts by the exponential's
// series. Their arrays are passed as doubles and read and written unaligned
// (a portable build aligns simd::Lanes to 16 bytes only). A build for a
// processor with fused multiply-adds runs them inline (converged_product.cpp);
// a portable build runs them compiled once for AVX2 and once for AVX-512
// (converged_product_block.cpp), because its own simd::fused is a call of
// std::fma per lane. Every form gives the same bits.
#ifndef LINK_TOOLKIT_CONVERGED_PRODUCT_KERNEL_H
#define LINK_TOOLKIT_CONVERGED_PRODUCT_KERNEL_H

#include <algorithm>
#include <cstddef>
#include <utility>

#include "simd/lanes.h"

namespace power_profile {

inline namespace LINK_SIMD_ISA {

// G lane blocks of rows of C (ldc rows per column, starting at C) times the
// profile column: y = Σ_c C(:, c)·p_c over the forward rows' entries `pf`
// (nf of them), then the backward rows' `pb` (nb), one fused multiply-add
// chain per row from zero, over c ascending or (`descending`) the other way
// round (deliberate: the order is part of the results). The accumulators
// stay in registers.
template <std::size_t G>
inline void product_blocks(const double* C, std::size_t ldc, const double* pf, std::size_t nf, const double* pb,
                           std::size_t nb, bool descending, double* y) {
  using simd::broadcast;
  simd::Lanes a[G];
  for (std::size_t g = 0; g < G; ++g) a[g] = broadcast(0.0);
  const auto add = [&](std::size_t c) {
    const double p = c < nf ? pf[c] : pb[c - nf];
    const double* cc = C + c * ldc;
    for (std::size_t g = 0; g < G; ++g) a[g] = simd::fused(simd::load_lanes(cc + g * simd::kLanes), broadcast(p), a[g]);
  };
  const std::size_t n = nf + nb;
  if (descending)
    for (std::size_t c = n; c-- > 0;) add(c);
  else
    for (std::size_t c = 0; c < n; ++c) add(c);
  for (std::size_t g = 0; g < G; ++g) simd::store_lanes(y + g * simd::kLanes, a[g]);
}

// One lane block of rows (the backward rows, a handful of pumps): four
// chains over the channels c = 0, 1, 2, 3 mod 4, each a fused multiply-add
// chain from zero in ascending order, added as (s0 + s1) + (s2 + s3)
// (deliberate: a single chain would wait on every addition).
inline simd::Lanes product_block_in_four(const double* C, std::size_t ldc, const double* pf, std::size_t nf,
                                         const double* pb, std::size_t nb, double* column) {
  using simd::broadcast;
  using simd::fused;
  using simd::load_lanes;
  // The column's entries side by side first, so that the chains step four
  // channels at a time.
  std::copy(pf, pf + nf, column);
  std::copy(pb, pb + nb, column + nf);
  simd::Lanes a0 = broadcast(0.0), a1 = a0, a2 = a0, a3 = a0;
  const std::size_t n = nf + nb;
  std::size_t c = 0;
  for (; c + 4 <= n; c += 4) {
    a0 = fused(load_lanes(C + c * ldc), broadcast(column[c]), a0);
    a1 = fused(load_lanes(C + (c + 1) * ldc), broadcast(column[c + 1]), a1);
    a2 = fused(load_lanes(C + (c + 2) * ldc), broadcast(column[c + 2]), a2);
    a3 = fused(load_lanes(C + (c + 3) * ldc), broadcast(column[c + 3]), a3);
  }
  if (c < n) a0 = fused(load_lanes(C + c * ldc), broadcast(column[c]), a0);
  if (c + 1 < n) a1 = fused(load_lanes(C + (c + 1) * ldc), broadcast(column[c + 1]), a1);
  if (c + 2 < n) a2 = fused(load_lanes(C + (c + 2) * ldc), broadcast(column[c + 2]), a2);
  return (a0 + a1) + (a2 + a3);
}

// The last 1 to 11 blocks (`rest`; none for 0) as one group of that many.
template <std::size_t... G>
inline void product_rest(std::size_t rest, const double* C, std::size_t ldc, const double* pf, std::size_t nf,
                         const double* pb, std::size_t nb, bool descending, double* y, std::index_sequence<G...>) {
  ((rest == G + 1 ? product_blocks<G + 1>(C, ldc, pf, nf, pb, nb, descending, y) : void()), ...);
}

// `blocks` lane blocks of rows of C times the profile column (pf, then pb)
// into y (8·blocks doubles): one chain per row over the channels in profile-row order or its
// reverse, whatever the grouping of the rows, so that the order of the sums
// is fixed by `descending` alone. Up to 12 blocks at once keep the adders
// busy; a single block (up to eight rows, as the pumps of a backward pass)
// sums in four chains, always ascending, through `column` (nf + nb doubles).
inline void coupled_product_kernel(const double* C, std::size_t ldc, std::size_t blocks, const double* pf,
                                   std::size_t nf, const double* pb, std::size_t nb, bool descending, double* column,
                                   double* y) {
  constexpr std::size_t L = simd::kLanes;
  if (blocks == 1) {
    simd::store_lanes(y, product_block_in_four(C, ldc, pf, nf, pb, nb, column));
    return;
  }
  std::size_t b = 0;
  for (; b + 12 <= blocks; b += 12) product_blocks<12>(C + b * L, ldc, pf, nf, pb, nb, descending, y + b * L);
  product_rest(blocks - b, C + b * L, ldc, pf, nf, pb, nb, descending, y + b * L, std::make_index_sequence<11>{});
}

// exp(d) for |d| <= 1/64 by its Taylor series to d^7 (the remainder is
// below d^8/8! < 1e-19 there), in fused steps.
inline simd::Lanes exp_series(simd::Lanes d) {
  using simd::broadcast;
  using simd::fused;
  simd::Lanes t = broadcast(1.0 / 5040);
  t = fused(t, d, broadcast(1.0 / 720));
  t = fused(t, d, broadcast(1.0 / 120));
  t = fused(t, d, broadcast(1.0 / 24));
  t = fused(t, d, broadcast(1.0 / 6));
  t = fused(t, d, broadcast(0.5));
  t = fused(t, d, broadcast(1.0));
  return fused(t, d, broadcast(1.0));
}

// out = before·exp(moves) over `blocks` lane blocks, the exponential by
// exp_series (every |move| at most 1/64).
inline void scale_by_series_kernel(const double* before, const double* moves, std::size_t blocks, double* out) {
  constexpr std::size_t L = simd::kLanes;
  for (std::size_t b = 0; b < blocks; ++b)
    simd::store_lanes(out + b * L, simd::load_lanes(before + b * L) * exp_series(simd::load_lanes(moves + b * L)));
}

}  // namespace LINK_SIMD_ISA
}  // namespace power_profile

#endif
