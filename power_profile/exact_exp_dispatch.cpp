#include "power_profile/exact_exp.h"

namespace power_profile {

#if defined(LINK_TOOLKIT_EXP_BLOCKS)
void exp_block_avx512(const double* x, const double* scale, double* out, std::size_t blocks, std::uint32_t* flagged);
void exp_block_avx2(const double* x, const double* scale, double* out, std::size_t blocks, std::uint32_t* flagged);
#endif

ExpBlock exp_block_for_this_processor() {
  static const ExpBlock block = [] {
    ExpBlock best = nullptr;
#if defined(LINK_TOOLKIT_EXP_BLOCKS)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f"))
      best = exp_block_avx512;
    else if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
      best = exp_block_avx2;
#endif
    return best;
  }();
  return block;
}

std::vector<ExpBlock> exp_blocks_this_processor_runs() {
  std::vector<ExpBlock> blocks;
#if defined(LINK_TOOLKIT_EXP_BLOCKS)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) blocks.push_back(exp_block_avx2);
  if (__builtin_cpu_supports("avx512f")) blocks.push_back(exp_block_avx512);
#endif
  return blocks;
}

}  // namespace power_profile
