#include "power_profile/exact_exp.h"
#include "simd/processor.h"

namespace power_profile {

#if defined(LINK_TOOLKIT_EXP_BLOCKS)
void exp_block_avx512(const double* x, const double* scale, double* out, std::size_t blocks, std::uint32_t* flagged);
void exp_block_avx2(const double* x, const double* scale, double* out, std::size_t blocks, std::uint32_t* flagged);
#endif

ExpBlock exp_block_for_this_processor() {
  static const ExpBlock block = [] {
    ExpBlock best = nullptr;
#if defined(LINK_TOOLKIT_EXP_BLOCKS)
    if (simd::processor_runs_avx512())
      best = exp_block_avx512;
    else if (simd::processor_runs_avx2())
      best = exp_block_avx2;
#endif
    return best;
  }();
  return block;
}

std::vector<ExpBlock> exp_blocks_this_processor_runs() {
  std::vector<ExpBlock> blocks;
#if defined(LINK_TOOLKIT_EXP_BLOCKS)
  if (simd::processor_runs_avx2()) blocks.push_back(exp_block_avx2);
  if (simd::processor_runs_avx512()) blocks.push_back(exp_block_avx512);
#endif
  return blocks;
}

}  // namespace power_profile
