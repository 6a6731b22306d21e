// The coupling product's tiles, compiled once for AVX2 and once for AVX-512
// (power_profile/CMakeLists.txt); coupling_kernel.cpp picks one at run time.
// Every element is the kernel's one chain of fused multiply-adds over the
// channels in ascending order (coupling_kernel.h); a tile only decides how
// many elements are carried at once: R vectors down the rows by C columns,
// R·C accumulators. AVX-512 holds a block of 8 rows in one register (3 x 8
// fill the registers), AVX2 in two halves (2 x 4).
#include <cstddef>

#include "simd/lanes.h"

namespace power_profile {

namespace {

using simd::kLanes;

// R vectors of V down the rows (W lanes each: R·W rows from consecutive
// packed blocks of 8) by C columns; rows_mask has a bit for each of the R·W
// rows that holds a channel.
template <class V, int R, int C>
void tile(const double* A, std::size_t N, const double* S, std::size_t ld, double* Y, unsigned rows_mask) {
  constexpr std::size_t W = sizeof(V) / sizeof(double);
  V acc[R][C];
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c) acc[r][c] = simd::splat<V>(0.0);
  for (std::size_t i = 0; i < N; ++i) {
    V a[R];
    for (std::size_t r = 0; r < R; ++r) a[r] = simd::load<V>(A + r * W / kLanes * N * kLanes + i * kLanes + r * W % kLanes);
    for (int c = 0; c < C; ++c) {
      const V s = simd::splat<V>(S[i + static_cast<std::size_t>(c) * ld]);
      for (int r = 0; r < R; ++r) acc[r][c] = simd::fused(a[r], s, acc[r][c]);
    }
  }
  for (int c = 0; c < C; ++c)
    for (std::size_t r = 0; r < R; ++r)
      simd::store_where(Y + static_cast<std::size_t>(c) * ld + r * W, acc[r][c], rows_mask >> (r * W) & ((1u << W) - 1));
}

// Columns j0 .. j1, C at a time, then one at a time.
template <class V, int R, int C>
void tiles(const double* A, std::size_t N, const double* S, std::size_t ld, std::size_t j0, std::size_t j1,
           double* Y, unsigned rows_mask) {
  std::size_t j = j0;
  for (; j + C <= j1; j += C) tile<V, R, C>(A, N, S + j * ld, ld, Y + j * ld, rows_mask);
  for (; j < j1; ++j) tile<V, R, 1>(A, N, S + j * ld, ld, Y + j * ld, rows_mask);
}

// Rows of block b that hold channels, as a bit mask.
unsigned block_mask(std::size_t N, std::size_t b) { return simd::first_lanes(N - b * kLanes); }

}  // namespace

#if defined(LINK_SIMD_AVX512)
void coupling_product_avx512(const double* packed, std::size_t N, const double* S, std::size_t ld, std::size_t j0,
                             std::size_t j1, double* Y) {
  const std::size_t blocks = (N + kLanes - 1) / kLanes;
  for (std::size_t b = 0; b < blocks; b += 3) {
    const double* A = packed + b * N * kLanes;
    double* y = Y + b * kLanes;
    const std::size_t R = blocks - b < 3 ? blocks - b : 3;
    const unsigned rows = ((1u << (kLanes * (R - 1))) - 1) | block_mask(N, b + R - 1) << (kLanes * (R - 1));
    if (R == 3) tiles<simd::Lanes, 3, 8>(A, N, S, ld, j0, j1, y, rows);
    if (R == 2) tiles<simd::Lanes, 2, 8>(A, N, S, ld, j0, j1, y, rows);
    if (R == 1) tiles<simd::Lanes, 1, 8>(A, N, S, ld, j0, j1, y, rows);
  }
}
#elif defined(LINK_SIMD_AVX2)
void coupling_product_avx2(const double* packed, std::size_t N, const double* S, std::size_t ld, std::size_t j0,
                           std::size_t j1, double* Y) {
  const std::size_t blocks = (N + kLanes - 1) / kLanes;
  for (std::size_t b = 0; b < blocks; ++b)
    tiles<simd::HalfLanes, 2, 4>(packed + b * N * kLanes, N, S, ld, j0, j1, Y + b * kLanes, block_mask(N, b));
}
#else
#error "coupling_tiles.cpp is compiled for AVX2 or AVX-512 only"
#endif

}  // namespace power_profile
