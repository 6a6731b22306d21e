#!/usr/bin/env bash
# All tests: the optimised build (C++ unit tests, module tests with our own
# host, Octave end-to-end tests), then the C++ tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, a portable build (the
# tests of its paths picked at run time, and its modules' outputs against
# the native build's, bit for bit), the tests that run work on several
# threads under ThreadSanitizer, and the fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
(cd build && ctest --output-on-failure -j"$(nproc)")

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Release -DLINK_TOOLKIT_SANITIZE=ON \
      -DLINK_TOOLKIT_OCTAVE=OFF -DLINK_TOOLKIT_BENCH=OFF >/dev/null
cmake --build build-sanitize -j"$(nproc)"
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j"$(nproc)")

# A portable build (LINK_TOOLKIT_NATIVE=OFF): the paths picked at run time
# (compiled for AVX2 and AVX-512 beside a build that targets neither) must
# run and give the documented bits there too, Quellor's tests and the 'egn'
# tables' lane loop, and its modules exactly the outputs of the native ones.
cmake -S . -B build-portable -DCMAKE_BUILD_TYPE=Release -DLINK_TOOLKIT_NATIVE=OFF -DLINK_TOOLKIT_OCTAVE=ON \
      -DLINK_TOOLKIT_PYTHON=OFF -DLINK_TOOLKIT_BENCH=OFF >/dev/null
cmake --build build-portable -j"$(nproc)" --target power_profile_tests power_profile_link_tests \
      power_profile_accuracy_tests egn_integrals_test Quellor_octave Brenvik_octave Varnoth_octave Varnex_octave
(cd build-portable && ctest --output-on-failure -j"$(nproc)" -R \
  '^(CumulativeTrapezoidWeights|PumpRamp|SpanSolver|FitPolynomial|ExactExp|CouplingKernel|ConvergedProduct|ComputePowerProfiles|ConvergedSolver|EgnTables)[.]')
bash scripts/compare_builds.sh build/octave build-portable/octave bits >/dev/null

# Every test that runs work on several threads, under ThreadSanitizer.
bash scripts/run_thread_sanitizer.sh

# Each module's fuzzer for a minute (clang, libFuzzer).
bash scripts/run_fuzzers.sh 60
