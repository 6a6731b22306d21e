#!/usr/bin/env bash
# Configures and builds into build/ (optimised for this machine by default).
# Extra arguments go to CMake, e.g. -DLINK_TOOLKIT_NATIVE=OFF for portable binaries.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build build -j"$(nproc)"
