// The inner loop of the diagonal format terms, written once over lanes:
// eight (ν2, f) nodes at a time through every span's packed table (two
// Hermite reads per span and node), the running sum over the spans, and
// what each term keeps of it. A build for a processor with AVX2 or AVX-512
// runs it inline (egn_integrals.cpp); a portable build runs it compiled once
// for AVX2 and once for AVX-512 (diagonal_lanes_block.cpp), since on SSE2
// its transposes and conversions fall apart into scalar steps. Tables,
// spans and nodes come in as plain doubles (a portable build aligns
// simd::Lanes to 16 bytes only, and lane vectors do not cross between files
// built for different instruction sets). Every form gives the same bits.
#ifndef LINK_TOOLKIT_DIAGONAL_LANES_KERNEL_H
#define LINK_TOOLKIT_DIAGONAL_LANES_KERNEL_H

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "nli/diagonal_lanes.h"
#include "simd/lanes.h"

namespace nli {

inline namespace LINK_SIMD_ISA {

namespace lanes_kernel {

using simd::Lanes;
typedef std::int64_t LaneIndex __attribute__((vector_size(simd::kLanes * sizeof(std::int64_t))));
typedef std::int32_t LaneCell __attribute__((vector_size(simd::kLanes * sizeof(std::int32_t))));

// Lanes of two blocks picked by index (0–7 the first, 8–15 the second).
#if defined(__clang__)
#define LINK_SHUFFLE_LANES(x, y, ...) __builtin_shufflevector(x, y, __VA_ARGS__)
#else
#define LINK_SHUFFLE_LANES(x, y, ...) __builtin_shuffle(x, y, LaneIndex{__VA_ARGS__})
#endif

// Q at the eight points y, lane by lane as OddAntiderivative::operator()
// reads it (the same values to rounding: a product by 1/h in place of the
// division).
inline void read_lanes(const TableView& t, Lanes y, Lanes& re, Lanes& im) {
  const Lanes v = y < 0.0 ? -y : y;
  const Lanes s = v < t.Y ? v * t.inverse_h : Lanes{};  // lanes beyond Y read cell 0, then take the tail
  // The cell by truncation to 32 bits (a table has at most a few thousand
  // cells): every instruction set converts eight doubles to 32-bit integers
  // in one step, where a 64-bit conversion needs AVX-512DQ. From the last
  // cell on, the last cell (NaN too: a cell width that underflows must not
  // send a read outside the table).
  const Lanes last = Lanes{} + static_cast<double>(t.last_cell);
  const LaneCell k = __builtin_convertvector(s < last ? s : last, LaneCell);
  const Lanes u = s - __builtin_convertvector(k, Lanes), u2 = u * u, u3 = u2 * u;
  const Lanes h00 = 2.0 * u3 - 3.0 * u2 + 1.0, h10 = (u3 - 2.0 * u2 + u) * t.h;
  const Lanes h01 = -2.0 * u3 + 3.0 * u2, h11 = (u3 - u2) * t.h;
  // Each lane's cell is one row of eight doubles (Q and g of both edges):
  // load the rows and transpose them into one vector per quantity.
  Lanes r[simd::kLanes];
  for (std::size_t j = 0; j < simd::kLanes; ++j)
    r[j] = simd::load_lanes(t.edges + 4 * static_cast<std::ptrdiff_t>(k[j]));
  Lanes p[simd::kLanes], c[simd::kLanes];
  for (std::size_t j = 0; j < simd::kLanes; j += 2) {
    p[j] = LINK_SHUFFLE_LANES(r[j], r[j + 1], 0, 8, 2, 10, 4, 12, 6, 14);
    p[j + 1] = LINK_SHUFFLE_LANES(r[j], r[j + 1], 1, 9, 3, 11, 5, 13, 7, 15);
  }
  // p[0]: elements 0,2,4,6 of rows 0,1; p[1]: 1,3,5,7 of rows 0,1; p[2], p[3] of rows 2,3; ...
  for (std::size_t j = 0; j < simd::kLanes; j += 4)
    for (std::size_t m = 0; m < 2; ++m) {
      r[j + m] = LINK_SHUFFLE_LANES(p[j + m], p[j + 2 + m], 0, 1, 8, 9, 4, 5, 12, 13);        // elements m, m+4
      r[j + 2 + m] = LINK_SHUFFLE_LANES(p[j + m], p[j + 2 + m], 2, 3, 10, 11, 6, 7, 14, 15);  // elements m+2, m+6
    }
  for (std::size_t m = 0; m < 4; ++m) {
    c[m] = LINK_SHUFFLE_LANES(r[m], r[4 + m], 0, 1, 2, 3, 8, 9, 10, 11);
    c[m + 4] = LINK_SHUFFLE_LANES(r[m], r[4 + m], 4, 5, 6, 7, 12, 13, 14, 15);
  }
  const Lanes &q0r = c[0], &q0i = c[1], &g0r = c[2], &g0i = c[3], &q1r = c[4], &q1i = c[5], &g1r = c[6], &g1i = c[7];
  re = h00 * q0r + h10 * g0r + h01 * q1r + h11 * g1r;
  im = h00 * q0i + h10 * g0i + h01 * q1i + h11 * g1i;
  const auto beyond = v >= t.Y;
  re = beyond ? t.end_re : re;
  im = beyond ? t.end_im : im;
  if (!t.flat_tail)
    for (std::size_t j = 0; j < simd::kLanes; ++j)
      if (v[j] > t.Y) {
        const double l = std::log(v[j] / t.Y);
        re[j] += t.tail_log_re * l + t.tail_inverse * (1.0 / t.Y - 1.0 / v[j]);
        im[j] += t.tail_log_im * l;
      }
  re = y < 0.0 ? -re : re;  // Q(−y) = −conj(Q(y))
}

#undef LINK_SHUFFLE_LANES

// The eight nodes as lanes.
struct Nodes {
  Lanes nu2, hi, lo, w;
  explicit Nodes(const NodeBlock& b)
      : nu2(simd::load_lanes(b.nu2)),
        hi(simd::load_lanes(b.hi)),
        lo(simd::load_lanes(b.lo)),
        w(simd::load_lanes(b.w)) {}
};

// The running sum Σ_s A_s·V_s at eight nodes, span by span: V_s from two
// reads of the span's table, [Q(k·hi) − Q(k·lo)]/k with k = a·ν2 (spans
// alike share the division), or (hi − lo)·g(0) without dispersion.
struct SpanSum {
  Lanes re{}, im{};
  Lanes inverse_k{};
  double a = NAN;

  void add(const SpanView& span, const TableView& t, const Nodes& nodes) {
    const double A = span.amplitude;
    if (span.a == 0.0) {
      const Lanes width = nodes.hi - nodes.lo;
      re += A * (width * t.g0_re);
      im += A * (width * t.g0_im);
      return;
    }
    const Lanes k = span.a * nodes.nu2;  // q = k·ν1
    if (span.a != a) {
      a = span.a;
      inverse_k = 1.0 / k;
    }
    Lanes r1, i1, r2, i2;
    read_lanes(t, k * nodes.hi, r1, i1);
    read_lanes(t, k * nodes.lo, r2, i2);
    re += A * ((r1 - r2) * inverse_k);
    im += A * ((i1 - i2) * inverse_k);
  }
};

}  // namespace lanes_kernel

// Q of one table at y[0..7] into re[0..7] and im[0..7].
inline void read8_kernel(const TableView& t, const double* y, double* re, double* im) {
  lanes_kernel::Lanes r, i;
  lanes_kernel::read_lanes(t, simd::load_lanes(y), r, i);
  simd::store_lanes(re, r);
  simd::store_lanes(im, i);
}

// The cross-channel diagonal term's step: for every span s, the running sum
// Σ_{s'<=s} A_s'·V_s' at the eight nodes, and sums[8s .. 8s+7] += w·|sum|²
// lane by lane. A span whose every read lies in its flat tail, both reads
// of a node on one side of 0, adds V = 0 exactly (Q is constant there) and
// is not read.
inline void diagonal_block_kernel(const SpanView* spans, const TableView* tables, std::size_t count,
                                  const NodeBlock& block, double* sums) {
  using lanes_kernel::Lanes;
  const lanes_kernel::Nodes nodes(block);
  // How far into the tables the nearest read of the nodes lies, per unit of a.
  double nearest = HUGE_VAL;
  bool one_side = true;
  for (std::size_t j = 0; j < simd::kLanes; ++j) {
    nearest = std::fmin(nearest, block.nu2[j] * std::fmin(std::fabs(block.hi[j]), std::fabs(block.lo[j])));
    one_side = one_side && (block.hi[j] > 0.0) == (block.lo[j] > 0.0);
  }
  lanes_kernel::SpanSum sum;
  for (std::size_t s = 0; s < count; ++s) {
    const TableView& t = tables[s];
    const bool adds_nothing = spans[s].a != 0.0 && t.flat_tail && one_side && std::fabs(spans[s].a) * nearest >= t.Y;
    if (!adds_nothing) sum.add(spans[s], t, nodes);
    double* row = sums + s * simd::kLanes;
    simd::store_lanes(row, simd::load_lanes(row) + nodes.w * (sum.re * sum.re + sum.im * sum.im));
  }
}

// The self-channel terms' step: for every span s, with the running sum at
// the eight nodes, diagonal[8s ..] += (wf·w)·|sum|² and the ν2 integral of
// the sum, W_re[8s ..] += w·Re sum and W_im[8s ..] += w·Im sum.
inline void correction_block_kernel(const SpanView* spans, const TableView* tables, std::size_t count,
                                    const NodeBlock& block, double wf, double* diagonal, double* W_re, double* W_im) {
  const lanes_kernel::Nodes nodes(block);
  lanes_kernel::SpanSum sum;
  for (std::size_t s = 0; s < count; ++s) {
    sum.add(spans[s], tables[s], nodes);
    const std::size_t row = s * simd::kLanes;
    simd::store_lanes(diagonal + row,
                      simd::load_lanes(diagonal + row) + (wf * nodes.w) * (sum.re * sum.re + sum.im * sum.im));
    simd::store_lanes(W_re + row, simd::load_lanes(W_re + row) + nodes.w * sum.re);
    simd::store_lanes(W_im + row, simd::load_lanes(W_im + row) + nodes.w * sum.im);
  }
}

}  // namespace LINK_SIMD_ISA

}  // namespace nli

#endif
