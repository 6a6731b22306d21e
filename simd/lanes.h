// Eight doubles processed together: the Quellor solver's row blocks, the
// exponential of a block, the fits of eight channels at once and Brenvik's
// sums over the channels. Lanes are GCC/Clang vector extensions: on a
// processor without 512-bit vectors the compiler splits them into narrower
// ones or scalars (the scalar fallback), and lane arithmetic rounds exactly as
// the scalar operations do (the build forbids contraction into FMAs), so a
// lane gives the same bits as a scalar loop would on every build.
//
// The few operations that vector extensions do not spell (a fused
// multiply-add, a lookup in a 32-entry table, the lanes of a comparison as a
// bit mask) are here too, each with an AVX-512 form, an AVX2 form and a
// scalar loop that all give the same bits. Which form a file gets is decided
// when it is compiled, by the instruction set it is compiled for.
#ifndef LINK_TOOLKIT_SIMD_LANES_H
#define LINK_TOOLKIT_SIMD_LANES_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__AVX512F__)
#define LINK_SIMD_AVX512 1
#define LINK_SIMD_ISA avx512
#elif defined(__AVX2__) && defined(__FMA__)
#define LINK_SIMD_AVX2 1
#define LINK_SIMD_ISA avx2
#else
#define LINK_SIMD_ISA portable
#endif
#if defined(LINK_SIMD_AVX512) || defined(LINK_SIMD_AVX2)
#include <immintrin.h>
#endif

namespace simd {

constexpr std::size_t kLanes = 8;
typedef double Lanes __attribute__((vector_size(kLanes * sizeof(double))));
// Integers of the same width, and the lanes of a comparison (all ones where
// it holds, zero where not).
typedef std::int64_t IntLanes __attribute__((vector_size(kLanes * sizeof(double))));

// Files compiled for different instruction sets (the per-processor paths of
// a portable build) each get their own copy of the functions below: the
// inline namespace gives every copy a name of its own, so the linker never
// hands one file's AVX-512 copy to another.
inline namespace LINK_SIMD_ISA {

// Loads and stores at any double's alignment. They go through a vector of
// doubles rather than memcpy: GCC and Clang let such a vector alias doubles
// only, so the compiler may keep other state (counters, pointers) in
// registers across them, which a memcpy would forbid.
typedef double UnalignedLanes __attribute__((vector_size(kLanes * sizeof(double)), aligned(sizeof(double))));

inline Lanes load_lanes(const double* p) { return *reinterpret_cast<const UnalignedLanes*>(p); }

inline void store_lanes(double* p, Lanes v) { *reinterpret_cast<UnalignedLanes*>(p) = v; }

inline Lanes broadcast(double x) { return Lanes{x, x, x, x, x, x, x, x}; }

// Four doubles: the half of a lane block that one AVX2 register holds, for
// loops that keep many blocks in registers at once (the coupling product).
typedef double HalfLanes __attribute__((vector_size(kLanes / 2 * sizeof(double))));
typedef double UnalignedHalfLanes
    __attribute__((vector_size(kLanes / 2 * sizeof(double)), aligned(sizeof(double))));

// Loads, stores and copies of one value in the width V (Lanes or HalfLanes).
template <class V>
inline V load(const double* p);
template <>
inline Lanes load<Lanes>(const double* p) { return load_lanes(p); }
template <>
inline HalfLanes load<HalfLanes>(const double* p) { return *reinterpret_cast<const UnalignedHalfLanes*>(p); }
inline void store(double* p, Lanes v) { store_lanes(p, v); }
inline void store(double* p, HalfLanes v) { *reinterpret_cast<UnalignedHalfLanes*>(p) = v; }
template <class V>
inline V splat(double x);
template <>
inline Lanes splat<Lanes>(double x) { return Lanes{x, x, x, x, x, x, x, x}; }
template <>
inline HalfLanes splat<HalfLanes>(double x) { return HalfLanes{x, x, x, x}; }

typedef std::int64_t IntHalfLanes __attribute__((vector_size(kLanes / 2 * sizeof(double))));

// The bits of each lane as an integer, and back.
inline IntLanes as_bits(Lanes v) { return (IntLanes)v; }
inline IntHalfLanes as_bits(HalfLanes v) { return (IntHalfLanes)v; }
inline Lanes from_bits(IntLanes v) { return (Lanes)v; }
inline HalfLanes from_bits(IntHalfLanes v) { return (HalfLanes)v; }

// |v| lane by lane (the sign bit cleared; a NaN stays NaN).
template <class V>
inline V magnitude(V v) {
  return from_bits(as_bits(v) & INT64_MAX);
}

// a where the comparison m holds, b elsewhere.
template <class M, class V>
inline V select(M m, V a, V b) {
  return m ? a : b;
}

#if defined(LINK_SIMD_AVX2)
// The two halves of eight lanes, as four-lane AVX2 registers.
inline __m256d low_half(Lanes v) { return __builtin_shufflevector(v, v, 0, 1, 2, 3); }
inline __m256d high_half(Lanes v) { return __builtin_shufflevector(v, v, 4, 5, 6, 7); }
inline Lanes join_halves(__m256d lo, __m256d hi) { return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7); }
#endif

// a·b + c rounded once, lane by lane: the same bits on every instruction set.
inline Lanes fused(Lanes a, Lanes b, Lanes c) {
#if defined(LINK_SIMD_AVX512)
  return _mm512_fmadd_pd(a, b, c);
#elif defined(LINK_SIMD_AVX2)
  return join_halves(_mm256_fmadd_pd(low_half(a), low_half(b), low_half(c)),
                     _mm256_fmadd_pd(high_half(a), high_half(b), high_half(c)));
#else
  Lanes r;
  for (std::size_t k = 0; k < kLanes; ++k) r[k] = std::fma(a[k], b[k], c[k]);
  return r;
#endif
}

// Bits of the first n lanes (all eight for n >= 8): the lanes of a block
// that hold data.
inline unsigned first_lanes(std::size_t n) { return n >= kLanes ? (1u << kLanes) - 1 : (1u << n) - 1; }

// The lanes of v whose bit is set in `mask` stored at p; the others leave
// memory alone.
template <class V>
inline void store_where(double* p, V v, unsigned mask) {
  constexpr std::size_t width = sizeof(V) / sizeof(double);
  if (mask == (1u << width) - 1) return store(p, v);
  for (std::size_t k = 0; k < width; ++k)
    if (mask >> k & 1u) p[k] = v[k];
}

// a·b + c rounded once, four lanes.
inline HalfLanes fused(HalfLanes a, HalfLanes b, HalfLanes c) {
#if defined(LINK_SIMD_AVX512) || defined(LINK_SIMD_AVX2)
  return _mm256_fmadd_pd(a, b, c);
#else
  HalfLanes r;
  for (std::size_t k = 0; k < kLanes / 2; ++k) r[k] = std::fma(a[k], b[k], c[k]);
  return r;
#endif
}

// Bit k set where lane k of the comparison m holds.
inline unsigned lane_bits(IntHalfLanes m) {
#if defined(LINK_SIMD_AVX512) || defined(LINK_SIMD_AVX2)
  return static_cast<unsigned>(_mm256_movemask_pd((__m256d)m));
#else
  unsigned bits = 0;
  for (std::size_t k = 0; k < kLanes / 2; ++k) bits |= (m[k] != 0 ? 1u : 0u) << k;
  return bits;
#endif
}

inline unsigned lane_bits(IntLanes m) {
#if defined(LINK_SIMD_AVX512)
  return _mm512_test_epi64_mask((__m512i)m, (__m512i)m);
#elif defined(LINK_SIMD_AVX2)
  const Lanes d = from_bits(m);
  return static_cast<unsigned>(_mm256_movemask_pd(low_half(d)) | _mm256_movemask_pd(high_half(d)) << 4);
#else
  unsigned bits = 0;
  for (std::size_t k = 0; k < kLanes; ++k) bits |= (m[k] != 0 ? 1u : 0u) << k;
  return bits;
#endif
}

// A table of 32 doubles held for lookups: in registers where the processor
// can pick from them, otherwise read where it lies.
class Table32 {
 public:
  explicit Table32(const double* t) : t_(t) {
#if defined(LINK_SIMD_AVX512)
    for (int q = 0; q < 4; ++q) part_[q] = load_lanes(t + 8 * q);
#endif
  }

  // Entry j[k] in lane k; every j[k] lies in 0 .. 31.
  HalfLanes operator()(IntHalfLanes j) const {
#if defined(LINK_SIMD_AVX512) || defined(LINK_SIMD_AVX2)
    return _mm256_i64gather_pd(t_, (__m256i)j, 8);
#else
    HalfLanes r;
    for (std::size_t k = 0; k < kLanes / 2; ++k) r[k] = t_[j[k]];
    return r;
#endif
  }

  Lanes operator()(IntLanes j) const {
#if defined(LINK_SIMD_AVX512)
    // Entries 0-15 from the first two parts, 16-31 from the other two.
    const __mmask8 upper = _mm512_test_epi64_mask((__m512i)j, _mm512_set1_epi64(16));
    return _mm512_mask_blend_pd(upper, _mm512_permutex2var_pd(part_[0], (__m512i)j, part_[1]),
                                _mm512_permutex2var_pd(part_[2], (__m512i)j, part_[3]));
#elif defined(LINK_SIMD_AVX2)
    const Lanes bits = from_bits(j);
    return join_halves(_mm256_i64gather_pd(t_, (__m256i)low_half(bits), 8),
                       _mm256_i64gather_pd(t_, (__m256i)high_half(bits), 8));
#else
    Lanes r;
    for (std::size_t k = 0; k < kLanes; ++k) r[k] = t_[j[k]];
    return r;
#endif
  }

 private:
  const double* t_;
#if defined(LINK_SIMD_AVX512)
  Lanes part_[4];
#endif
};

// Doubles of slack that let a buffer start on a 64-byte boundary (a cache
// line, one lane block).
constexpr std::size_t kAlignSlack = kLanes;

// n zeros in `store`, starting on a 64-byte boundary; returns where they
// start. A store too small is let go before the larger one is taken.
inline double* aligned_zeros(std::vector<double>& store, std::size_t n) {
  if (store.capacity() < n + kAlignSlack) std::vector<double>().swap(store);
  store.assign(n + kAlignSlack, 0.0);
  const std::uintptr_t p = reinterpret_cast<std::uintptr_t>(store.data());
  const std::uintptr_t aligned = (p + 63) & ~static_cast<std::uintptr_t>(63);
  return store.data() + (aligned - p) / sizeof(double);
}

}  // namespace LINK_SIMD_ISA
}  // namespace simd

#endif
