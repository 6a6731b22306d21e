#include "power_profile/coupling_kernel.h"

#include <Eigen/Core>
#include <algorithm>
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
// Eigen's register tile height for doubles: the recipe above is that of its
// AVX-512 kernels (tiles of 24, 16, 8, 4 and 2 rows).
constexpr std::size_t kEigenTileRows = static_cast<std::size_t>(Eigen::internal::gebp_traits<double, double>::mr);

// R blocks of 8 rows by C columns, every element one chain.
template <int R, int C>
inline void chain_tile(const double* A, std::size_t N, const double* S, std::size_t ld, double* Y, __mmask8 mask) {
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
      _mm512_mask_store_pd(Y + static_cast<std::size_t>(c) * ld + static_cast<std::size_t>(r) * kLanes, mask,
                           _mm512_add_pd(acc[r][c], zero));
}

// One block of 8 rows by C columns, every element two chains (even and odd
// channels) up to the last multiple of 8 channels, then one.
template <int C>
inline void split_tile(const double* A, std::size_t N, const double* S, std::size_t ld, double* Y, __mmask8 mask) {
  __m512d even[C], odd[C];
  for (int c = 0; c < C; ++c) even[c] = odd[c] = _mm512_setzero_pd();
  const std::size_t peeled = N & ~static_cast<std::size_t>(7);
  std::size_t i = 0;
  for (; i < peeled; i += 2) {
    const __m512d a0 = _mm512_load_pd(A + i * kLanes), a1 = _mm512_load_pd(A + (i + 1) * kLanes);
    for (int c = 0; c < C; ++c) {
      const double* s = S + i + static_cast<std::size_t>(c) * ld;
      even[c] = _mm512_fmadd_pd(a0, _mm512_set1_pd(s[0]), even[c]);
      odd[c] = _mm512_fmadd_pd(a1, _mm512_set1_pd(s[1]), odd[c]);
    }
  }
  for (int c = 0; c < C; ++c) even[c] = _mm512_add_pd(even[c], odd[c]);
  for (; i < N; ++i) {
    const __m512d a = _mm512_load_pd(A + i * kLanes);
    for (int c = 0; c < C; ++c)
      even[c] = _mm512_fmadd_pd(a, _mm512_set1_pd(S[i + static_cast<std::size_t>(c) * ld]), even[c]);
  }
  const __m512d zero = _mm512_setzero_pd();
  for (int c = 0; c < C; ++c)
    _mm512_mask_store_pd(Y + static_cast<std::size_t>(c) * ld, mask, _mm512_add_pd(even[c], zero));
}

template <int R>
void chain_tiles(const double* A, std::size_t N, const double* S, std::size_t ld, std::size_t j0, std::size_t j1,
                 double* Y) {
  std::size_t j = j0;
  for (; j + 8 <= j1; j += 8) chain_tile<R, 8>(A, N, S + j * ld, ld, Y + j * ld, 0xFF);
  for (; j < j1; ++j) chain_tile<R, 1>(A, N, S + j * ld, ld, Y + j * ld, 0xFF);
}
#endif

}  // namespace

void CouplingKernel::prepare(std::size_t N, const double* Cd, std::size_t nz) {
  N_ = N;
  Cd_ = Cd;
  own_rows_ = chain_rows_ = 0;
  grouped_columns_ = nz - nz % 4;
#if defined(__AVX512F__)
  // Where Eigen takes the path assumed here for the whole product: at least
  // one whole tile, more than one column (one is a matrix-vector product),
  // and the channel sum in one block.
  Eigen::Index k = static_cast<Eigen::Index>(N), m = k, n = static_cast<Eigen::Index>(nz);
  Eigen::internal::computeProductBlockingSizes<double, double, 1>(k, m, n, Eigen::Index(1));
  if (kEigenTileRows == 24 && N >= 24 && nz >= 2 && k >= static_cast<Eigen::Index>(N)) {
    // Eigen's tiles: 24 rows while they fit, then 16, 8, 4, 2 and 1.
    const std::size_t t = N % 24, whole = N - t;
    own_rows_ = N;
    if (t % 2 == 1) {
      // The last row with the tile above it: the smallest of the even
      // remainder's tiles (its lowest bit), or the last 24-row one.
      const std::size_t above = t == 1 ? 24 : ((t - 1) & ~(t - 2));
      own_rows_ = N - 1 - above;
    }
    chain_rows_ = std::min(whole + (t >= 16 ? 16 : 0), own_rows_);
  }
#endif

  const std::size_t blocks = (own_rows_ + kLanes - 1) / kLanes;
  packed_ = aligned_zeros(packed_store_, blocks * kLanes * N);
  for (std::size_t b = 0; b < blocks; ++b)
    for (std::size_t i = 0; i < N; ++i)
      for (std::size_t r = 0; r < kLanes && b * kLanes + r < own_rows_; ++r)
        packed_[(b * N + i) * kLanes + r] = Cd[b * kLanes + r + i * N];
}

std::size_t CouplingKernel::chunk_end(std::size_t j0, std::size_t c1, std::size_t width) {
  return c1 - j0 < 2 * width ? c1 : j0 + width;
}

void CouplingKernel::product(const double* S, std::size_t ld, std::size_t j0, std::size_t j1, double* Y) const {
  own_product(S, ld, j0, j1, Y);
  eigen_product(S, ld, j0, j1, Y);
}

void CouplingKernel::own_product(const double* S, std::size_t ld, std::size_t j0, std::size_t j1, double* Y) const {
#if defined(__AVX512F__)
  // Three blocks (24 rows, 24 accumulators) at a time fill the registers.
  for (std::size_t b = 0; b < chain_rows_ / kLanes; b += 3) {
    const double* A = packed_ + b * N_ * kLanes;
    double* y = Y + b * kLanes;
    switch (std::min<std::size_t>(3, chain_rows_ / kLanes - b)) {
      case 3:
        chain_tiles<3>(A, N_, S, ld, j0, j1, y);
        break;
      case 2:
        chain_tiles<2>(A, N_, S, ld, j0, j1, y);
        break;
      default:
        chain_tiles<1>(A, N_, S, ld, j0, j1, y);
        break;
    }
  }
  for (std::size_t r0 = chain_rows_; r0 < own_rows_; r0 += kLanes) {
    const double* A = packed_ + (r0 / kLanes) * N_ * kLanes;
    const std::size_t rows = std::min(kLanes, own_rows_ - r0);
    const __mmask8 mask = static_cast<__mmask8>((1u << rows) - 1);
    const std::size_t grouped = std::clamp(grouped_columns_, j0, j1);
    std::size_t j = j0;
    for (; j + 8 <= grouped; j += 8) split_tile<8>(A, N_, S + j * ld, ld, Y + j * ld + r0, mask);
    for (; j < grouped; ++j) split_tile<1>(A, N_, S + j * ld, ld, Y + j * ld + r0, mask);
    for (; j < j1; ++j) chain_tile<1, 1>(A, N_, S + j * ld, ld, Y + j * ld + r0, mask);
  }
#else
  (void)S, (void)ld, (void)j0, (void)j1, (void)Y;
#endif
}

void CouplingKernel::eigen_product(const double* S, std::size_t ld, std::size_t j0, std::size_t j1, double* Y) const {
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

double CouplingKernel::working_doubles(double N) {
  return N * (N + static_cast<double>(kLanes)) + static_cast<double>(kAlignSlack);
}

}  // namespace power_profile
