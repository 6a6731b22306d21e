#!/usr/bin/env bash
# The main job: installs what is missing, builds the modules and runs the
# example link in Octave without a display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Only the three modules are needed here; scripts/build.sh builds everything.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target Quellor_octave Brenvik_octave Varnoth_octave
cd examples
octave-cli --no-gui --norc --quiet --no-history --eval "addpath('../build/octave'); example_link; clear mex"
