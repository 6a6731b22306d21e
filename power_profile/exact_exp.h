// The exponential of eight lanes at once that returns exactly what std::exp
// returns, so that vectorising a loop of exponentials changes no bit of its
// results.
//
// How: x = k·ln2/32 + r with |r| <= ln2/64 (the reduction is exact to about
// 2^-80), exp(x) = 2^(k/32)·e^r with 2^(j/32) from a double-double table held
// in registers, e^r - 1 - r by its Taylor polynomial to r^7, and the pieces
// summed with error-free transformations. The sum w carries an error below
// 2^-63 relative, under 1e-3 ulp, before it is rounded once to the result
// (the order of the additions below is chosen for a short dependency chain;
// any order within that error would do).
// glibc's exp (since 2.28) is within 0.5 + 1.36/128 ulp of the exact value
// (0.5106, the larger bound of its builds with and without FMA). So wherever
// w lies more than 0.5 - 1/80 ulp from the double it rounds to (0.0125 ulp
// from a midpoint, more than 0.0106 plus the error of w), every exp that
// accurate returns that same double, and this is what the lane gets. Lanes
// closer to a midpoint than that (about 1 in 40), |x| > 512 and NaN are
// flagged, and the caller takes std::exp for them. tests/power_profile/exact_exp_test.cpp compares every
// lane with std::exp on millions of arguments.
//
// Builds without AVX-512 flag every lane: they get std::exp throughout.
#ifndef LINK_TOOLKIT_EXACT_EXP_H
#define LINK_TOOLKIT_EXACT_EXP_H

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "simd/lanes.h"

#if defined(__AVX512F__)
#include <immintrin.h>
#endif

namespace power_profile {

using simd::Lanes;
using simd::kLanes;
using simd::load_lanes;
using simd::store_lanes;
using simd::broadcast;

namespace exp_table {
extern const double kLn2Over32Hi, kLn2Over32Lo, k32OverLn2;
extern const double kHi[32], kLo[32];  // 2^(j/32) = kHi[j] + kLo[j]
}  // namespace exp_table

// The vector exponential with its table loaded; build one before a loop so
// that the table stays in registers.
class VectorExp {
 public:
#if defined(__AVX512F__)
  VectorExp() {
    for (int t = 0; t < 4; ++t) {
      hi_[t] = _mm512_loadu_pd(exp_table::kHi + 8 * t);
      lo_[t] = _mm512_loadu_pd(exp_table::kLo + 8 * t);
    }
  }
#endif

  // exp of every lane; lanes whose bit is set in `flagged` hold no value and
  // must be replaced by std::exp of their argument.
  Lanes operator()(Lanes x, unsigned& flagged) const {
#if defined(__AVX512F__)
    using namespace exp_table;
    const __m512d v = reinterpret_cast<__m512d>(x);
    const __m512d shift = _mm512_set1_pd(0x1.8p52);  // adding it rounds to an integer kept in the low bits
    __m512d kd = _mm512_fmadd_pd(v, _mm512_set1_pd(k32OverLn2), shift);
    const __m512i k = _mm512_sub_epi64(_mm512_castpd_si512(kd), _mm512_castpd_si512(shift));
    kd = _mm512_sub_pd(kd, shift);

    // 2^(j/32) for j = k mod 32: entries 0-15 from the first two table
    // vectors, 16-31 from the other two.
    const __m512i j = _mm512_and_si512(k, _mm512_set1_epi64(31));
    const __mmask8 upper = _mm512_test_epi64_mask(j, _mm512_set1_epi64(16));
    const __m512d hi = _mm512_mask_blend_pd(upper, _mm512_permutex2var_pd(hi_[0], j, hi_[1]),
                                            _mm512_permutex2var_pd(hi_[2], j, hi_[3]));
    const __m512d lo = _mm512_mask_blend_pd(upper, _mm512_permutex2var_pd(lo_[0], j, lo_[1]),
                                            _mm512_permutex2var_pd(lo_[2], j, lo_[3]));

    // r + r_lo = x - k·ln2/32: k·Hi is exact and so is x - k·Hi (Sterbenz),
    // so the fused form rounds nothing either.
    const __m512d r1 = _mm512_fnmadd_pd(kd, _mm512_set1_pd(kLn2Over32Hi), v);
    const __m512d p2 = _mm512_mul_pd(kd, _mm512_set1_pd(kLn2Over32Lo));
    const __m512d r = _mm512_sub_pd(r1, p2);
    const __m512d r_lo = _mm512_sub_pd(_mm512_sub_pd(r1, r), p2);

    // q = e^r - 1 - r = r^2·(1/2 + r/6 + ... + r^5/5040), in Estrin's form.
    const __m512d r2 = _mm512_mul_pd(r, r);
    const __m512d c23 = _mm512_fmadd_pd(r, _mm512_set1_pd(1.0 / 6), _mm512_set1_pd(0.5));
    const __m512d c45 = _mm512_fmadd_pd(r, _mm512_set1_pd(1.0 / 120), _mm512_set1_pd(1.0 / 24));
    const __m512d c67 = _mm512_fmadd_pd(r, _mm512_set1_pd(1.0 / 5040), _mm512_set1_pd(1.0 / 720));
    const __m512d poly = _mm512_fmadd_pd(r2, _mm512_fmadd_pd(r2, c67, c45), c23);
    const __m512d q = _mm512_mul_pd(r2, poly);

    // (hi + lo)·(1 + r + r_lo + q) = s + [s_lo + a_lo + lo·(1 + r) + hi·(q + r_lo)]
    // with s + s_lo = hi + hi·r exactly (a_lo the error of hi·r, s_lo that of
    // the sum, |hi| >= |hi·r|).
    const __m512d a = _mm512_mul_pd(hi, r);
    const __m512d a_lo = _mm512_fmsub_pd(hi, r, a);
    const __m512d s = _mm512_add_pd(hi, a);
    const __m512d s_lo = _mm512_add_pd(_mm512_sub_pd(hi, s), a);
    const __m512d early =
        _mm512_add_pd(_mm512_add_pd(s_lo, a_lo), _mm512_mul_pd(lo, _mm512_add_pd(r, _mm512_set1_pd(1.0))));
    const __m512d tail = _mm512_fmadd_pd(hi, _mm512_add_pd(q, r_lo), early);
    const __m512d res = _mm512_add_pd(s, tail);
    const __m512d err = _mm512_add_pd(_mm512_sub_pd(s, res), tail);  // exact: w - res

    // res lies in [0.989, 1.98). Its ulp is 2^-52 above 1; at 1 and below,
    // 2^-53 is the distance to the neighbour below, and the tighter limit it
    // gives is also safe above 1 (where a larger one would do).
    const __mmask8 up_to_one = _mm512_cmp_pd_mask(res, _mm512_set1_pd(1.0), _CMP_LE_OQ);
    const __m512d limit = _mm512_mask_blend_pd(up_to_one, _mm512_set1_pd((0.5 - 1.0 / 80) * 0x1p-52),
                                               _mm512_set1_pd((0.5 - 1.0 / 80) * 0x1p-53));
    const __mmask8 hard = _mm512_cmp_pd_mask(_mm512_abs_pd(err), limit, _CMP_GT_OQ) |
                          _mm512_cmp_pd_mask(_mm512_abs_pd(v), _mm512_set1_pd(512.0), _CMP_NLE_UQ);
    flagged = hard;

    // 2^(k >> 5) is a normal number for |x| <= 512, so the scaling is exact.
    const __m512i bits = _mm512_slli_epi64(_mm512_add_epi64(_mm512_srai_epi64(k, 5), _mm512_set1_epi64(1023)), 52);
    return reinterpret_cast<Lanes>(_mm512_mul_pd(res, _mm512_castsi512_pd(bits)));
#else
    flagged = (1u << kLanes) - 1;
    return x;
#endif
  }

 private:
#if defined(__AVX512F__)
  __m512d hi_[4], lo_[4];
#endif
};

// exp(x)·scale in every lane the vector exponential evaluates; in the lanes it
// flags (bits of `flagged`) x itself, for finish_flagged() to complete later.
// Keeping the argument in place lets a loop of exponentials store its
// results unconditionally and leave every std::exp call to a second pass.
inline Lanes exp_times_or_arg(const VectorExp& e, Lanes x, Lanes scale, std::uint32_t& flagged) {
  unsigned mask = 0;
  const Lanes y = e(x, mask) * scale;
  flagged = mask;
#if defined(__AVX512F__)
  return reinterpret_cast<Lanes>(
      _mm512_mask_blend_pd(static_cast<__mmask8>(mask), reinterpret_cast<__m512d>(y), reinterpret_cast<__m512d>(x)));
#else
  (void)y;
  return x;
#endif
}

// The second pass: the flagged lanes of the kLanes doubles at p hold their
// arguments; each becomes std::exp(argument)·scale.
inline void finish_flagged(double* p, std::uint32_t flagged, Lanes scale) {
  while (flagged != 0) {
    const unsigned k = static_cast<unsigned>(__builtin_ctz(flagged));
    flagged &= flagged - 1;
    p[k] = std::exp(p[k]) * scale[k];
  }
}

// std::exp of every lane.
inline Lanes exp_lanes(Lanes x) {
  std::uint32_t flagged = 0;
  Lanes y = exp_times_or_arg(VectorExp(), x, broadcast(1.0), flagged);
  double v[kLanes];
  store_lanes(v, y);
  finish_flagged(v, flagged, broadcast(1.0));
  return load_lanes(v);
}

}  // namespace power_profile

#endif
