// The exponential of eight lanes at once that returns exactly what std::exp
// returns, so that vectorising a loop of exponentials changes no bit of its
// results.
//
// How: x = k·ln2/128 + r with |r| <= ln2/256 (reduction exact to about
// 2^-82), exp(x) = 2^(k/128)·e^r with 2^(j/128) from a double-double table,
// e^r - 1 - r by its Taylor polynomial to r^6, and the pieces summed with
// error-free transformations. The sum w carries an error below 2^-66
// relative, about 1e-4 ulp, before it is rounded once to the result. glibc's
// exp (since 2.28) is within 0.5 + 1.36/128 ulp of the exact value (0.511,
// the larger bound of its builds with and without FMA). So wherever w lies
// more than 0.5 - 1/64 ulp from the double it rounds to, every such exp must
// return that same double, and this is what the lane gets. Lanes closer to a
// rounding midpoint than that (about 3 in 100), |x| > 512, NaN and the
// arguments that round to exactly 1 are flagged, and the caller takes
// std::exp for them. tests/power_profile/exact_exp_test.cpp compares every
// lane with std::exp on millions of arguments.
//
// Builds without AVX-512 flag every lane: they get std::exp throughout.
#ifndef LINK_TOOLKIT_EXACT_EXP_H
#define LINK_TOOLKIT_EXACT_EXP_H

#include <cmath>
#include <cstddef>
#include <vector>

#include "power_profile/lanes.h"

#if defined(__AVX512F__)
#include <immintrin.h>
#endif

namespace power_profile {

namespace exp_table {
extern const double kLn2Over128Hi, kLn2Over128Lo, k128OverLn2;
extern const double kHi[128], kLo[128];  // 2^(j/128) = kHi[j] + kLo[j]
}  // namespace exp_table

// exp of every lane; lanes whose bit is set in `flagged` hold no value and
// must be replaced by std::exp of their argument.
inline Lanes exp_lanes_or_flag(Lanes x, unsigned& flagged) {
#if defined(__AVX512F__)
  using namespace exp_table;
  const __m512d v = reinterpret_cast<__m512d>(x);
  const __m512d shift = _mm512_set1_pd(0x1.8p52);  // adding it rounds to an integer kept in the low bits
  __m512d kd = _mm512_add_pd(_mm512_mul_pd(v, _mm512_set1_pd(k128OverLn2)), shift);
  const __m512i k = _mm512_sub_epi64(_mm512_castpd_si512(kd), _mm512_castpd_si512(shift));
  kd = _mm512_sub_pd(kd, shift);

  // r + r_lo = x - k·ln2/128: k·Hi is exact and so is x - k·Hi (Sterbenz).
  const __m512d r1 = _mm512_sub_pd(v, _mm512_mul_pd(kd, _mm512_set1_pd(kLn2Over128Hi)));
  const __m512d p2 = _mm512_mul_pd(kd, _mm512_set1_pd(kLn2Over128Lo));
  const __m512d r = _mm512_sub_pd(r1, p2);
  const __m512d r_lo = _mm512_sub_pd(_mm512_sub_pd(r1, r), p2);

  // q = e^r - 1 - r.
  __m512d poly = _mm512_fmadd_pd(r, _mm512_set1_pd(1.0 / 720), _mm512_set1_pd(1.0 / 120));
  poly = _mm512_fmadd_pd(r, poly, _mm512_set1_pd(1.0 / 24));
  poly = _mm512_fmadd_pd(r, poly, _mm512_set1_pd(1.0 / 6));
  poly = _mm512_fmadd_pd(r, poly, _mm512_set1_pd(0.5));
  const __m512d q = _mm512_mul_pd(_mm512_mul_pd(r, r), poly);

  const __m512i j = _mm512_and_si512(k, _mm512_set1_epi64(127));
  const __m512d hi = _mm512_i64gather_pd(j, kHi, 8);
  const __m512d lo = _mm512_i64gather_pd(j, kLo, 8);

  // (hi + lo)·(1 + r + r_lo + q) = hi + hi·r + [hi·(q + r_lo) + lo·(1 + r)].
  const __m512d a = _mm512_mul_pd(hi, r);
  const __m512d a_lo = _mm512_fmsub_pd(hi, r, a);  // exact error of a
  const __m512d small = _mm512_add_pd(_mm512_fmadd_pd(hi, _mm512_add_pd(q, r_lo), _mm512_mul_pd(lo, _mm512_add_pd(r, _mm512_set1_pd(1.0)))), a_lo);
  const __m512d s = _mm512_add_pd(hi, a);
  const __m512d s_lo = _mm512_add_pd(_mm512_sub_pd(hi, s), a);  // exact: |hi| >= |a|
  const __m512d tail = _mm512_add_pd(s_lo, small);
  const __m512d res = _mm512_add_pd(s, tail);
  const __m512d err = _mm512_add_pd(_mm512_sub_pd(s, res), tail);  // exact: w - res

  // res lies in [0.997, 1.995): its ulp is 2^-53 below 1 and 2^-52 above.
  const __mmask8 below_one = _mm512_cmp_pd_mask(res, _mm512_set1_pd(1.0), _CMP_LT_OQ);
  const __m512d limit = _mm512_mask_blend_pd(below_one, _mm512_set1_pd((0.5 - 1.0 / 64) * 0x1p-52),
                                             _mm512_set1_pd((0.5 - 1.0 / 64) * 0x1p-53));
  __mmask8 hard = _mm512_cmp_pd_mask(_mm512_abs_pd(err), limit, _CMP_GT_OQ);
  hard |= _mm512_cmp_pd_mask(res, _mm512_set1_pd(1.0), _CMP_EQ_OQ) &
          _mm512_cmp_pd_mask(v, _mm512_setzero_pd(), _CMP_NEQ_UQ);
  hard |= _mm512_cmp_pd_mask(_mm512_abs_pd(v), _mm512_set1_pd(512.0), _CMP_NLE_UQ);
  flagged = hard;

  // 2^(k >> 7) is a normal number for |x| <= 512, so the scaling is exact.
  const __m512i bits = _mm512_slli_epi64(_mm512_add_epi64(_mm512_srai_epi64(k, 7), _mm512_set1_epi64(1023)), 52);
  return reinterpret_cast<Lanes>(_mm512_mul_pd(res, _mm512_castsi512_pd(bits)));
#else
  flagged = (1u << kLanes) - 1;
  return x;
#endif
}

// std::exp of every lane.
inline Lanes exp_lanes(Lanes x) {
  unsigned flagged = 0;
  Lanes y = exp_lanes_or_flag(x, flagged);
  if (flagged)
    for (std::size_t k = 0; k < kLanes; ++k)
      if (flagged >> k & 1u) y[k] = std::exp(x[k]);
  return y;
}

// Exponentials of many lane vectors whose flagged lanes are finished all at
// once at the end, so that the loop producing them never calls std::exp
// (a call in the loop costs far more than the exponential itself).
class ExpBatch {
 public:
  // Room for `count` calls of exp() between two finish().
  void reserve(std::size_t count) {
    args_.resize(count + 1);
    where_.resize(count + 1);
    flags_.resize(count + 1);
  }

  // exp of x; flagged lanes are recorded under `at`.
  Lanes exp(Lanes x, std::size_t at) {
    unsigned flagged = 0;
    const Lanes y = exp_lanes_or_flag(x, flagged);
    // Written every time, kept only when something was flagged: no branch.
    args_[used_] = x;
    where_[used_] = at;
    flags_[used_] = static_cast<unsigned char>(flagged);
    used_ += flagged != 0;
    return y;
  }

  // Calls fix(at, lane, std::exp(argument)) for every flagged lane, in the
  // order recorded, and empties the batch.
  template <class Fix>
  void finish(Fix&& fix) {
    for (std::size_t n = 0; n < used_; ++n)
      for (std::size_t k = 0; k < kLanes; ++k)
        if (flags_[n] >> k & 1u) fix(where_[n], k, std::exp(args_[n][k]));
    used_ = 0;
  }

  // Doubles held for `count` calls.
  static double stored_doubles(double count) { return (count + 1.0) * (static_cast<double>(kLanes) + 2.0); }

 private:
  std::vector<Lanes> args_;
  std::vector<std::size_t> where_;
  std::vector<unsigned char> flags_;
  std::size_t used_ = 0;
};

}  // namespace power_profile

#endif
