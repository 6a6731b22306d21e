#!/usr/bin/env bash
# The main job: installs what is missing, builds the modules and runs the
# example link in Octave without a display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
cd examples
octave-cli --no-gui --norc --quiet --eval "addpath('../build/octave'); example_link; clear mex"
