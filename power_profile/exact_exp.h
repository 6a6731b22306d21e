// The exponential of eight lanes at once that returns exactly what std::exp
// returns (exact_exp_kernel.h), as the solver's loops use it: lanes the
// kernel leaves to std::exp keep their argument for a second pass.
//
// A build for a processor with fused multiply-adds (AVX2 or AVX-512) inlines
// the kernel; a portable build calls it compiled for the best instruction
// set this processor has (exact_exp_block.cpp), and where there is none
// every lane takes std::exp. The results are the same bits in every case.
#ifndef LINK_TOOLKIT_EXACT_EXP_H
#define LINK_TOOLKIT_EXACT_EXP_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "power_profile/exact_exp_kernel.h"
#include "simd/lanes.h"

#if defined(LINK_SIMD_AVX512) || defined(LINK_SIMD_AVX2)
#define LINK_TOOLKIT_INLINE_EXP 1
#endif

namespace power_profile {

using simd::broadcast;
using simd::kLanes;
using simd::Lanes;
using simd::load_lanes;
using simd::store_lanes;

// For each of `blocks` lane blocks b: exp(x[k])·scale[k] into out[k] over
// its eight lanes k (all three arrays at b·8), except where bit k of
// flagged[b] is set: there out[k] = x[k], for std::exp to finish. out may be
// x.
typedef void (*ExpBlock)(const double* x, const double* scale, double* out, std::size_t blocks,
                         std::uint32_t* flagged);

// The kernel for this processor (null where it has no fused multiply-add),
// picked once.
ExpBlock exp_block_for_this_processor();
// Every compiled form of the kernel this processor runs (AVX2, AVX-512), so
// that tests hold each against std::exp.
std::vector<ExpBlock> exp_blocks_this_processor_runs();

// Files compiled for different instruction sets each get their own copy of
// what follows (see simd/lanes.h).
inline namespace LINK_SIMD_ISA {

// The vector exponential with its table at hand; build one before a loop so
// that the table stays in registers.
class VectorExp {
 public:
  // Whether any lane is evaluated here at all (otherwise every lane is
  // flagged).
  static bool vectorised() {
#if defined(LINK_TOOLKIT_INLINE_EXP)
    return true;
#else
    return exp_block_for_this_processor() != nullptr;
#endif
  }

  // exp(x)·scale in every lane the vector exponential evaluates; in the
  // lanes it flags (bits of `flagged`) x itself.
  Lanes times_or_arg(Lanes x, Lanes scale, std::uint32_t& flagged) const {
#if defined(LINK_SIMD_AVX512)
    simd::IntLanes hard;
    const Lanes y = exp_kernel(hi_, lo_, x, hard) * scale;
    flagged = simd::lane_bits(hard);
    return simd::select(hard, x, y);
#elif defined(LINK_SIMD_AVX2)
    double in[kLanes], s[kLanes], out[kLanes];
    store_lanes(in, x);
    store_lanes(s, scale);
    flagged = exp_times_or_arg_block(hi_, lo_, in, s, out);
    return load_lanes(out);
#else
    if (block_ == nullptr) {
      flagged = (1u << kLanes) - 1;
      return x;
    }
    double in[kLanes], s[kLanes], out[kLanes];
    store_lanes(in, x);
    store_lanes(s, scale);
    block_(in, s, out, 1, &flagged);
    return load_lanes(out);
#endif
  }

  // The same in place over `blocks` lane blocks at p, block b scaled by
  // scale[b·8 ..] and flagged in flags[b]: a loop stores its arguments
  // first and takes their exponentials in one go (a portable build then
  // calls the kernel once, not once a block, and reads no argument just
  // stored in pieces).
  void in_place(double* p, const double* scale, std::size_t blocks, std::uint32_t* flags) const {
#if defined(LINK_TOOLKIT_INLINE_EXP)
    for (std::size_t b = 0; b < blocks; ++b)
      store_lanes(p + b * kLanes,
                  times_or_arg(load_lanes(p + b * kLanes), load_lanes(scale + b * kLanes), flags[b]));
#else
    if (block_ == nullptr) {
      for (std::size_t b = 0; b < blocks; ++b) flags[b] = (1u << kLanes) - 1;
      return;
    }
    block_(p, scale, p, blocks, flags);
#endif
  }

  // exp of every lane; lanes whose bit is set in `flagged` hold no value and
  // must be replaced by std::exp of their argument.
  Lanes operator()(Lanes x, unsigned& flagged) const {
    std::uint32_t f = 0;
    const Lanes y = times_or_arg(x, broadcast(1.0), f);
    flagged = f;
    return y;
  }

 private:
#if defined(LINK_TOOLKIT_INLINE_EXP)
  simd::Table32 hi_{exp_table::kHi}, lo_{exp_table::kLo};
#else
  ExpBlock block_ = exp_block_for_this_processor();
#endif
};

// exp(x)·scale in every lane the vector exponential evaluates; in the lanes it
// flags (bits of `flagged`) x itself, for finish_flagged() to complete later.
// Keeping the argument in place lets a loop of exponentials store its
// results unconditionally and leave every std::exp call to a second pass.
inline Lanes exp_times_or_arg(const VectorExp& e, Lanes x, Lanes scale, std::uint32_t& flagged) {
  return e.times_or_arg(x, scale, flagged);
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

}  // namespace LINK_SIMD_ISA
}  // namespace power_profile

#endif
