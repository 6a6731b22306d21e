#include "power_profile/coupling_kernel.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "contract/contract.h"
#include "simd/lanes.h"

#if defined(__x86_64__) || defined(__i386__)
#define LINK_TOOLKIT_X86 1
#include <immintrin.h>
#endif

namespace power_profile {

using simd::kLanes;
using simd::aligned_zeros;

namespace {

static_assert(kLanes == 8, "the kernel packs Cd in blocks of 8 rows");

// Rows of block b that hold channels, as a bit mask.
unsigned block_mask(std::size_t N, std::size_t b) {
  const std::size_t rows = N - b * kLanes;
  return rows >= kLanes ? 0xFFu : (1u << rows) - 1;
}

// Every path walks the same loops: blocks of 8 rows (R at a time), columns
// (C at a time), and for each element the chain over the channels. Only the
// width of what it carries differs.

// ---- scalar: std::fma rounds once, as the instructions do.
void scalar_block(const double* A, std::size_t N, const double* S, double* Y, unsigned mask) {
  double acc[kLanes] = {};
  for (std::size_t i = 0; i < N; ++i) {
    const double s = S[i];
    for (std::size_t r = 0; r < kLanes; ++r) acc[r] = std::fma(A[i * kLanes + r], s, acc[r]);
  }
  for (std::size_t r = 0; r < kLanes; ++r)
    if (mask >> r & 1u) Y[r] = acc[r];
}

void scalar_product(const double* packed, std::size_t N, const double* S, std::size_t ld, std::size_t j0,
                    std::size_t j1, double* Y) {
  const std::size_t blocks = (N + kLanes - 1) / kLanes;
  for (std::size_t b = 0; b < blocks; ++b)
    for (std::size_t j = j0; j < j1; ++j)
      scalar_block(packed + b * N * kLanes, N, S + j * ld, Y + j * ld + b * kLanes, block_mask(N, b));
}

#if defined(LINK_TOOLKIT_X86)
// ---- AVX2 with FMA: a block is two vectors of 4 rows; one block by C columns.
template <int C>
__attribute__((target("avx2,fma"))) void avx2_tile(const double* A, std::size_t N, const double* S, std::size_t ld,
                                                    double* Y, unsigned mask) {
  __m256d lo[C], hi[C];
  for (int c = 0; c < C; ++c) lo[c] = hi[c] = _mm256_setzero_pd();
  for (std::size_t i = 0; i < N; ++i) {
    const __m256d a_lo = _mm256_load_pd(A + i * kLanes), a_hi = _mm256_load_pd(A + i * kLanes + 4);
    for (int c = 0; c < C; ++c) {
      const __m256d s = _mm256_broadcast_sd(S + i + static_cast<std::size_t>(c) * ld);
      lo[c] = _mm256_fmadd_pd(a_lo, s, lo[c]);
      hi[c] = _mm256_fmadd_pd(a_hi, s, hi[c]);
    }
  }
  for (int c = 0; c < C; ++c) {
    double* y = Y + static_cast<std::size_t>(c) * ld;
    if (mask == 0xFFu) {
      _mm256_store_pd(y, lo[c]);
      _mm256_store_pd(y + 4, hi[c]);
    } else {
      alignas(64) double v[kLanes];
      _mm256_store_pd(v, lo[c]);
      _mm256_store_pd(v + 4, hi[c]);
      for (std::size_t r = 0; r < kLanes; ++r)
        if (mask >> r & 1u) y[r] = v[r];
    }
  }
}

__attribute__((target("avx2,fma"))) void avx2_product(const double* packed, std::size_t N, const double* S,
                                                       std::size_t ld, std::size_t j0, std::size_t j1, double* Y) {
  const std::size_t blocks = (N + kLanes - 1) / kLanes;
  for (std::size_t b = 0; b < blocks; ++b) {
    const double* A = packed + b * N * kLanes;
    const unsigned mask = block_mask(N, b);
    std::size_t j = j0;
    for (; j + 4 <= j1; j += 4) avx2_tile<4>(A, N, S + j * ld, ld, Y + j * ld + b * kLanes, mask);
    for (; j < j1; ++j) avx2_tile<1>(A, N, S + j * ld, ld, Y + j * ld + b * kLanes, mask);
  }
}

// ---- AVX-512: R blocks of 8 rows by C columns, R·C accumulators (24 fill
// the registers).
template <int R, int C>
__attribute__((target("avx512f"))) void avx512_tile(const double* A, std::size_t N, const double* S, std::size_t ld,
                                                     double* Y, unsigned last_mask) {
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
  for (int c = 0; c < C; ++c)
    for (int r = 0; r < R; ++r) {
      const __mmask8 mask = static_cast<__mmask8>(r + 1 == R ? last_mask : 0xFFu);
      _mm512_mask_store_pd(Y + static_cast<std::size_t>(c) * ld + static_cast<std::size_t>(r) * kLanes, mask,
                           acc[r][c]);
    }
}

template <int R>
__attribute__((target("avx512f"))) void avx512_tiles(const double* A, std::size_t N, const double* S, std::size_t ld,
                                                      std::size_t j0, std::size_t j1, double* Y, unsigned last_mask) {
  std::size_t j = j0;
  for (; j + 8 <= j1; j += 8) avx512_tile<R, 8>(A, N, S + j * ld, ld, Y + j * ld, last_mask);
  for (; j < j1; ++j) avx512_tile<R, 1>(A, N, S + j * ld, ld, Y + j * ld, last_mask);
}

__attribute__((target("avx512f"))) void avx512_product(const double* packed, std::size_t N, const double* S,
                                                        std::size_t ld, std::size_t j0, std::size_t j1, double* Y) {
  const std::size_t blocks = (N + kLanes - 1) / kLanes;
  for (std::size_t b = 0; b < blocks; b += 3) {
    const double* A = packed + b * N * kLanes;
    double* y = Y + b * kLanes;
    const std::size_t R = blocks - b < 3 ? blocks - b : 3;
    const unsigned last = block_mask(N, b + R - 1);
    if (R == 3) avx512_tiles<3>(A, N, S, ld, j0, j1, y, last);
    if (R == 2) avx512_tiles<2>(A, N, S, ld, j0, j1, y, last);
    if (R == 1) avx512_tiles<1>(A, N, S, ld, j0, j1, y, last);
  }
}
#endif

}  // namespace

CouplingKernel::Path CouplingKernel::best_path() {
#if defined(LINK_TOOLKIT_X86)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return Path::avx512;
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return Path::avx2;
#endif
  return Path::scalar;
}

const char* CouplingKernel::name(Path path) {
  switch (path) {
    case Path::avx512:
      return "AVX-512";
    case Path::avx2:
      return "AVX2";
    case Path::scalar:
      break;
  }
  return "scalar";
}

std::size_t CouplingKernel::packed_doubles(std::size_t N) { return (N + kLanes - 1) / kLanes * kLanes * N; }

void CouplingKernel::prepare(std::size_t N, const double* Cd, Path path) {
  LINK_EXPECT(static_cast<int>(path) <= static_cast<int>(best_path()),
              "CouplingKernel::prepare: a path this processor cannot run");
  N_ = N;
  path_ = path;
  const std::size_t blocks = (N + kLanes - 1) / kLanes;
  packed_ = aligned_zeros(packed_store_, packed_doubles(N));
  for (std::size_t b = 0; b < blocks; ++b)
    for (std::size_t i = 0; i < N; ++i)
      for (std::size_t r = 0; r < kLanes && b * kLanes + r < N; ++r)
        packed_[(b * N + i) * kLanes + r] = Cd[b * kLanes + r + i * N];
}

void CouplingKernel::product(const double* S, std::size_t ld, std::size_t j0, std::size_t j1, double* Y) const {
  LINK_EXPECT(ld % kLanes == 0 && ld >= N_ && j0 <= j1, "CouplingKernel::product: bad leading dimension or columns");
  LINK_EXPECT(reinterpret_cast<std::uintptr_t>(S) % 64 == 0 && reinterpret_cast<std::uintptr_t>(Y) % 64 == 0,
              "CouplingKernel::product: arrays not on a 64-byte boundary");
  if (N_ == 0) return;
#if defined(LINK_TOOLKIT_X86)
  if (path_ == Path::avx512) return avx512_product(packed_, N_, S, ld, j0, j1, Y);
  if (path_ == Path::avx2) return avx2_product(packed_, N_, S, ld, j0, j1, Y);
#endif
  scalar_product(packed_, N_, S, ld, j0, j1, Y);
}

}  // namespace power_profile
