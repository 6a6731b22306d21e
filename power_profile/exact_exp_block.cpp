// The vector exponential as a function of its own, compiled once for AVX2 and
// once for AVX-512 (power_profile/CMakeLists.txt), for portable builds to
// pick from at run time. Nothing but the kernel lives here: every inline
// function this file instantiates carries the instruction set in its name.
#include <cstddef>
#include <cstdint>

#include "power_profile/exact_exp_kernel.h"

namespace power_profile {

#if defined(LINK_SIMD_AVX512)
void exp_block_avx512(const double* x, const double* scale, double* out, std::size_t blocks, std::uint32_t* flagged)
#elif defined(LINK_SIMD_AVX2)
void exp_block_avx2(const double* x, const double* scale, double* out, std::size_t blocks, std::uint32_t* flagged)
#else
#error "exact_exp_block.cpp is compiled for AVX2 or AVX-512 only"
#endif
{
  const simd::Table32 hi(exp_table::kHi), lo(exp_table::kLo);
  for (std::size_t b = 0; b < blocks; ++b)
    flagged[b] = exp_times_or_arg_block(hi, lo, x + b * simd::kLanes, scale + b * simd::kLanes, out + b * simd::kLanes);
}

}  // namespace power_profile
