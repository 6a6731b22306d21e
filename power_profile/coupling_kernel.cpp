#include "power_profile/coupling_kernel.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "contract/contract.h"
#include "simd/lanes.h"
#include "simd/processor.h"

#if defined(LINK_TOOLKIT_COUPLING_TILES)
namespace power_profile {
// coupling_tiles.cpp, compiled for each instruction set.
void coupling_product_avx512(const double* packed, std::size_t N, const double* S, std::size_t ld, std::size_t j0,
                             std::size_t j1, double* Y);
void coupling_product_avx2(const double* packed, std::size_t N, const double* S, std::size_t ld, std::size_t j0,
                           std::size_t j1, double* Y);
}  // namespace power_profile
#endif

namespace power_profile {

using simd::kLanes;
using simd::aligned_zeros;

namespace {

static_assert(kLanes == 8, "the kernel packs Cd in blocks of 8 rows");

// Rows of block b that hold channels, as a bit mask.
unsigned block_mask(std::size_t N, std::size_t b) { return simd::first_lanes(N - b * kLanes); }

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

}  // namespace

CouplingKernel::Path CouplingKernel::best_path() {
#if defined(LINK_TOOLKIT_COUPLING_TILES)
  if (simd::processor_runs_avx512()) return Path::avx512;
  if (simd::processor_runs_avx2()) return Path::avx2;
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
#if defined(LINK_TOOLKIT_COUPLING_TILES)
  if (path_ == Path::avx512) return coupling_product_avx512(packed_, N_, S, ld, j0, j1, Y);
  if (path_ == Path::avx2) return coupling_product_avx2(packed_, N_, S, ld, j0, j1, Y);
#endif
  scalar_product(packed_, N_, S, ld, j0, j1, Y);
}

}  // namespace power_profile
