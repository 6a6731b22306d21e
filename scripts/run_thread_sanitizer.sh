#!/usr/bin/env bash
# Builds the tests that run work on several threads with ThreadSanitizer into
# build-tsan/ and runs them; any reported race fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Release -DLINK_TOOLKIT_OCTAVE=OFF -DLINK_TOOLKIT_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -g" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
tests=(tests/parallel/thread_pool_tests tests/power_profile/power_profile_tests tests/power_profile/power_profile_link_tests
       tests/power_profile/power_profile_memory_tests tests/ase/ase_tests tests/ase/ase_memory_tests
       tests/modules/quellor_module_test tests/modules/brenvik_module_test
       tests/nli/xci_egn_test tests/modules/varnoth_module_test tests/modules/varnex_module_test)
cmake --build build-tsan -j"$(nproc)" --target $(for t in "${tests[@]}"; do basename "$t"; done)
for t in "${tests[@]}"; do
  TSAN_OPTIONS="halt_on_error=1 exitcode=66" "build-tsan/$t" --gtest_brief=1
done
