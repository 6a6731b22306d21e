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

// exp of every lane, with the lanes left to std::exp marked in `hard` (all
// ones); those lanes hold no value. hi and lo look up exp_table::kHi, kLo.
inline simd::Lanes exp_kernel(const simd::Table32& hi_table, const simd::Table32& lo_table, simd::Lanes v,
                              simd::IntLanes& hard) {
  using namespace exp_table;
  using simd::broadcast;
  using simd::fused;
  using simd::IntLanes;
  using simd::Lanes;
  const Lanes shift = broadcast(0x1.8p52);  // adding it rounds to an integer kept in the low bits
  Lanes kd = fused(v, broadcast(k32OverLn2), shift);
  const IntLanes k = simd::as_bits(kd) - simd::as_bits(shift);
  kd = kd - shift;

  // 2^(j/32) for j = k mod 32.
  const IntLanes j = k & 31;
  const Lanes hi = hi_table(j), lo = lo_table(j);

  // r + r_lo = x - k·ln2/32: k·Hi is exact and so is x - k·Hi (Sterbenz),
  // so the fused form rounds nothing either.
  const Lanes r1 = fused(-kd, broadcast(kLn2Over32Hi), v);
  const Lanes p2 = kd * kLn2Over32Lo;
  const Lanes r = r1 - p2;
  const Lanes r_lo = (r1 - r) - p2;

  // q = e^r - 1 - r = r^2·(1/2 + r/6 + ... + r^5/5040), in Estrin's form.
  const Lanes r2 = r * r;
  const Lanes c23 = fused(r, broadcast(1.0 / 6), broadcast(0.5));
  const Lanes c45 = fused(r, broadcast(1.0 / 120), broadcast(1.0 / 24));
  const Lanes c67 = fused(r, broadcast(1.0 / 5040), broadcast(1.0 / 720));
  const Lanes poly = fused(r2, fused(r2, c67, c45), c23);
  const Lanes q = r2 * poly;

  // (hi + lo)·(1 + r + r_lo + q) = s + [s_lo + a_lo + lo·(1 + r) + hi·(q + r_lo)]
  // with s + s_lo = hi + hi·r exactly (a_lo the error of hi·r, s_lo that of
  // the sum, |hi| >= |hi·r|).
  const Lanes a = hi * r;
  const Lanes a_lo = fused(hi, r, -a);
  const Lanes s = hi + a;
  const Lanes s_lo = (hi - s) + a;
  const Lanes early = (s_lo + a_lo) + lo * (r + 1.0);
  const Lanes tail = fused(hi, q + r_lo, early);
  const Lanes res = s + tail;
  const Lanes err = (s - res) + tail;  // exact: w - res

  // res lies in [0.989, 1.98). Its ulp is 2^-52 above 1; at 1 and below,
  // 2^-53 is the distance to the neighbour below, and the tighter limit it
  // gives is also safe above 1 (where a larger one would do).
  const Lanes limit =
      simd::select(res <= 1.0, broadcast((0.5 - 1.0 / 80) * 0x1p-53), broadcast((0.5 - 1.0 / 80) * 0x1p-52));
  // Past |x| = 512, and for a NaN, the comparison fails: flagged.
  hard = (simd::magnitude(err) > limit) | ~(simd::magnitude(v) <= 512.0);

  // 2^(k >> 5) is a normal number for |x| <= 512, so the scaling is exact.
  return res * simd::from_bits(((k >> 5) + 1023) << 52);
}

}  // namespace LINK_SIMD_ISA
}  // namespace power_profile

#endif
