// What the processor this runs on can execute, for the paths compiled once
// per instruction set (x86-64 with GCC or Clang; callers ask only where
// those paths are built). The AVX2 paths use fused multiply-adds too.
#ifndef LINK_TOOLKIT_SIMD_PROCESSOR_H
#define LINK_TOOLKIT_SIMD_PROCESSOR_H

namespace simd {

inline bool processor_runs_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

inline bool processor_runs_avx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f");
}

}  // namespace simd

#endif
