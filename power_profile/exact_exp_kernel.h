// The exponential of eight lanes at once that returns exactly what std::exp
// returns, so that vectorising a loop of exponentials changes no bit of its
// results.
//
// How: x = k·ln2/32 + r with |r| <= ln2/64 (the reduction is exact to about
// 2^-80), exp(x) = 2^(k/32)·e^r with 2^(j/32) from a double-double table,
// e^r - 1 - r by its Taylor polynomial to r^7, and the pieces summed with
// error-free transformations. The sum w carries an error below 2^-63
// relative, under 1e-3 ulp, before it is rounded once to the result (the
// order of the additions below is chosen for a short dependency chain; any
// order within that error would do).
// glibc's exp (since 2.28) is within 0.5 + 1.36/128 ulp of the exact value
// (0.5106, the larger bound of its builds with and without FMA). So wherever
// w lies more than 0.5 - 1/80 ulp from the double it rounds to (0.0125 ulp
// from a midpoint, more than 0.0106 plus the error of w), every exp that
// accurate returns that same double, and this is what the lane gets. Lanes
// closer to a midpoint than that (about 1 in 40), |x| > 512 and NaN are
// flagged, and the caller takes std::exp for them.
// tests/power_profile/exact_exp_test.cpp compares every lane with std::exp on
// millions of arguments.
//
// Every step is a rounded addition, multiplication or fused multiply-add of
// simd/lanes.h, or exact integer work, so the AVX-512, AVX2 and scalar forms
// give the same bits. It is fast only where fused multiply-adds are
// instructions: the solver's loops use it in builds for such processors, and
// a portable build runs it through exact_exp_block.cpp, compiled once for
// each of them.
#ifndef LINK_TOOLKIT_EXACT_EXP_KERNEL_H
#define LINK_TOOLKIT_EXACT_EXP_KERNEL_H

#include "simd/lanes.h"

namespace power_profile {

namespace exp_table {
extern const double kLn2Over32Hi, kLn2Over32Lo, k32OverLn2;
extern const double kHi[32], kLo[32];  // 2^(j/32) = kHi[j] + kLo[j]
}  // namespace exp_table

inline namespace LINK_SIMD_ISA {

// exp of every lane of v (simd::Lanes or simd::HalfLanes), with the lanes
// left to std::exp marked in `hard` (all ones); those lanes hold no value.
// hi and lo look up exp_table::kHi, kLo.
template <class V, class IntV>
inline V exp_kernel(const simd::Table32& hi_table, const simd::Table32& lo_table, V v, IntV& hard) {
  using namespace exp_table;
  using simd::fused;
  const auto broadcast = [](double x) { return simd::splat<V>(x); };
  const V shift = broadcast(0x1.8p52);  // adding it rounds to an integer kept in the low bits
  V kd = fused(v, broadcast(k32OverLn2), shift);
  const IntV k = simd::as_bits(kd) - simd::as_bits(shift);
  kd = kd - shift;

  // 2^(j/32) for j = k mod 32.
  const IntV j = k & 31;
  const V hi = hi_table(j), lo = lo_table(j);

  // r + r_lo = x - k·ln2/32: k·Hi is exact and so is x - k·Hi (Sterbenz),
  // so the fused form rounds nothing either.
  const V r1 = fused(-kd, broadcast(kLn2Over32Hi), v);
  const V p2 = kd * kLn2Over32Lo;
  const V r = r1 - p2;
  const V r_lo = (r1 - r) - p2;

  // q = e^r - 1 - r = r^2·(1/2 + r/6 + ... + r^5/5040), in Estrin's form.
  const V r2 = r * r;
  const V c23 = fused(r, broadcast(1.0 / 6), broadcast(0.5));
  const V c45 = fused(r, broadcast(1.0 / 120), broadcast(1.0 / 24));
  const V c67 = fused(r, broadcast(1.0 / 5040), broadcast(1.0 / 720));
  const V poly = fused(r2, fused(r2, c67, c45), c23);
  const V q = r2 * poly;

  // (hi + lo)·(1 + r + r_lo + q) = s + [s_lo + a_lo + lo·(1 + r) + hi·(q + r_lo)]
  // with s + s_lo = hi + hi·r exactly (a_lo the error of hi·r, s_lo that of
  // the sum, |hi| >= |hi·r|).
  const V a = hi * r;
  const V a_lo = fused(hi, r, -a);
  const V s = hi + a;
  const V s_lo = (hi - s) + a;
  const V early = (s_lo + a_lo) + lo * (r + 1.0);
  const V tail = fused(hi, q + r_lo, early);
  const V res = s + tail;
  const V err = (s - res) + tail;  // exact: w - res

  // res lies in [0.989, 1.98). Its ulp is 2^-52 above 1; at 1 and below,
  // 2^-53 is the distance to the neighbour below, and the tighter limit it
  // gives is also safe above 1 (where a larger one would do).
  const V limit =
      simd::select(res <= 1.0, broadcast((0.5 - 1.0 / 80) * 0x1p-53), broadcast((0.5 - 1.0 / 80) * 0x1p-52));
  // Past |x| = 512, and for a NaN, the comparison fails: flagged.
  hard = (simd::magnitude(err) > limit) | ~(simd::magnitude(v) <= 512.0);

  // 2^(k >> 5) is a normal number for |x| <= 512, so the scaling is exact.
  return res * simd::from_bits(((k >> 5) + 1023) << 52);
}

// exp(x)·scale into out for the lanes of V at x (8 or 4), except in the
// lanes it flags (bits of the result): there out holds x itself.
template <class V>
inline unsigned exp_times_or_arg_at(const simd::Table32& hi, const simd::Table32& lo, const double* x,
                                    const double* scale, double* out) {
  decltype(simd::as_bits(V{})) hard;
  const V v = simd::load<V>(x);
  const V y = exp_kernel(hi, lo, v, hard) * simd::load<V>(scale);
  simd::store(out, simd::select(hard, v, y));
  return simd::lane_bits(hard);
}

// The same for a lane block of 8, in the width this instruction set does
// best: 512-bit vectors for AVX-512, two halves for AVX2 (where a block as
// one vector would go through memory).
inline unsigned exp_times_or_arg_block(const simd::Table32& hi, const simd::Table32& lo, const double* x,
                                       const double* scale, double* out) {
#if defined(LINK_SIMD_AVX512)
  return exp_times_or_arg_at<simd::Lanes>(hi, lo, x, scale, out);
#else
  constexpr std::size_t half = simd::kLanes / 2;
  return exp_times_or_arg_at<simd::HalfLanes>(hi, lo, x, scale, out) |
         exp_times_or_arg_at<simd::HalfLanes>(hi, lo, x + half, scale + half, out + half) << half;
#endif
}

}  // namespace LINK_SIMD_ISA
}  // namespace power_profile

#endif
