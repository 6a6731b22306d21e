#include "power_profile/coupling_kernel.h"

#include <Eigen/Core>
#include <algorithm>
#include <cstdint>
#include <numeric>

#include "power_profile/lanes.h"

#if defined(__AVX512F__)
#include <immintrin.h>
#endif

namespace power_profile {

namespace {

using StridedMap = Eigen::Map<Eigen::MatrixXd, 0, Eigen::OuterStride<>>;
using ConstStridedMap = Eigen::Map<const Eigen::MatrixXd, 0, Eigen::OuterStride<>>;

#if defined(__AVX512F__)
// Eigen's register tile height for doubles; whole tiles of it are summed as
// one chain per element.
constexpr std::size_t kEigenTileRows = static_cast<std::size_t>(Eigen::internal::gebp_traits<double, double>::mr);

// R blocks of 8 rows by C columns: Y = Cd·S for that tile, each element one
// chain of fused multiply-adds over the channels in ascending order from
// zero, then added to zero as Eigen adds it to its zeroed result (which
// turns a -0 into +0).
template <int R, int C>
inline void tile(const double* A, std::size_t N, const double* S, std::size_t ld, double* Y) {
  __m512d acc[R][C];
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c) acc[r][c] = _mm512_setzero_pd();
  for (std::size_t i = 0; i < N; ++i) {
    __m512d a[R];
    for (int r = 0; r < R; ++r) a[r] = _mm512_load_pd(A + static_cast<std::size_t>(r) * N * kLanes + i * kLanes);
    for (int c = 0; c < C; ++c) {
      const __m512d s = _mm512_set1_pd(S[i + static_cast<std::size_t>(c) * ld]);
      for (int r = 0; r < R; ++r) acc[r][c] = _mm512_fmadd_pd(a[r], s, acc[r][c]);
    }
  }
  const __m512d zero = _mm512_setzero_pd();
  for (int c = 0; c < C; ++c)
    for (int r = 0; r < R; ++r)
      _mm512_store_pd(Y + static_cast<std::size_t>(c) * ld + static_cast<std::size_t>(r) * kLanes,
                      _mm512_add_pd(acc[r][c], zero));
}

// Columns of S the first row of tiles asks for while it works on the
// previous ones: with several threads, part of S was last written by another
// core, and fetching it on demand, line by line, would stall the tiles.
void fetch_columns(const double* S, std::size_t N, std::size_t ld, std::size_t j, std::size_t j1) {
  for (; j < j1; ++j)
    for (std::size_t i = 0; i < N; i += kLanes) __builtin_prefetch(S + j * ld + i);
}

template <int R>
void tile_row(const double* A, std::size_t N, const double* S, std::size_t ld, std::size_t j0, std::size_t j1,
              double* Y, bool fetch) {
  std::size_t j = j0;
  for (; j + 8 <= j1; j += 8) {
    if (fetch) fetch_columns(S, N, ld, j + 8, std::min(j + 16, j1));
    tile<R, 8>(A, N, S + j * ld, ld, Y + j * ld);
  }
  for (; j < j1; ++j) tile<R, 1>(A, N, S + j * ld, ld, Y + j * ld);
}
#endif

}  // namespace

void CouplingKernel::prepare(std::size_t N, const double* Cd, std::size_t nz) {
  N_ = N;
  Cd_ = Cd;
  own_rows_ = 0;
#if defined(__AVX512F__)
  // Whole Eigen tiles that are also whole blocks of lanes.
  const std::size_t unit = std::lcm(kEigenTileRows, kLanes);
  std::size_t own = N / unit * unit;
  // Eigen multiplies a single row by a matrix-vector product, which sums
  // differently; left with a tile above it, the last row stays on the path
  // it takes in the whole product.
  if (N - own == 1 && own >= unit) own -= unit;
  // One column is a matrix-vector product too; and where Eigen blocks the
  // channel sum, its elements are no longer single chains.
  Eigen::Index k = static_cast<Eigen::Index>(N), m = k, n = static_cast<Eigen::Index>(nz);
  Eigen::internal::computeProductBlockingSizes<double, double, 1>(k, m, n, Eigen::Index(1));
  if (nz < 2 || k < static_cast<Eigen::Index>(N)) own = 0;
  own_rows_ = own;
#else
  (void)nz;
#endif

  const std::size_t doubles = own_rows_ * N;
  packed_store_.assign(doubles + kLanes, 0.0);
  const std::uintptr_t p = reinterpret_cast<std::uintptr_t>(packed_store_.data());
  packed_ = packed_store_.data() + (((p + 63) & ~static_cast<std::uintptr_t>(63)) - p) / sizeof(double);
  for (std::size_t b = 0; b < own_rows_ / kLanes; ++b)
    for (std::size_t i = 0; i < N; ++i)
      for (std::size_t r = 0; r < kLanes; ++r) packed_[(b * N + i) * kLanes + r] = Cd[b * kLanes + r + i * N];
}

void CouplingKernel::rows(std::size_t r0, std::size_t r1, const double* S, std::size_t ld, std::size_t j0,
                          std::size_t j1, double* Y) const {
#if defined(__AVX512F__)
  // Three blocks (24 rows, 24 accumulators) at a time fill the registers.
  for (std::size_t b = r0 / kLanes; b < r1 / kLanes; b += 3) {
    const double* A = packed_ + b * N_ * kLanes;
    double* y = Y + b * kLanes;
    const bool fetch = b == r0 / kLanes;
    switch (std::min<std::size_t>(3, r1 / kLanes - b)) {
      case 3: tile_row<3>(A, N_, S, ld, j0, j1, y, fetch); break;
      case 2: tile_row<2>(A, N_, S, ld, j0, j1, y, fetch); break;
      default: tile_row<1>(A, N_, S, ld, j0, j1, y, fetch); break;
    }
  }
#else
  (void)r0, (void)r1, (void)S, (void)ld, (void)j0, (void)j1, (void)Y;
#endif
}

void CouplingKernel::remaining_rows(const double* S, std::size_t ld, std::size_t j0, std::size_t j1,
                                    double* Y) const {
  const std::size_t rows = N_ - own_rows_;
  if (rows == 0 || j1 <= j0) return;
  const Eigen::Index n = static_cast<Eigen::Index>(N_), cols = static_cast<Eigen::Index>(j1 - j0);
  const Eigen::OuterStride<> stride(static_cast<Eigen::Index>(ld));
  const ConstStridedMap s(S + j0 * ld, n, cols, stride);
  if (own_rows_ == 0) {
    // Exactly the product the sweeps always made: for tiny sizes Eigen
    // evaluates it coefficient by coefficient, in a way that depends on the
    // operands' types.
    StridedMap(Y + j0 * ld, n, cols, stride).noalias() = Eigen::Map<const Eigen::MatrixXd>(Cd_, n, n) * s;
    return;
  }
  const ConstStridedMap cd(Cd_ + own_rows_, static_cast<Eigen::Index>(rows), n, Eigen::OuterStride<>(n));
  StridedMap(Y + own_rows_ + j0 * ld, static_cast<Eigen::Index>(rows), cols, stride).noalias() = cd * s;
}

double CouplingKernel::working_doubles(double N) { return N * N + static_cast<double>(kLanes); }

}  // namespace power_profile
