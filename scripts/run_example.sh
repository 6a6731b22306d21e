#!/usr/bin/env bash
# Installs what is missing, builds the modules and runs an example in Octave
# without a display:
#   bash scripts/run_example.sh          the example link (examples/example_link.m)
#   bash scripts/run_example.sh egn      the example link with the 'egn' model for 16QAM
#                                        (figures in examples/figures/egn_16qam/)
#   bash scripts/run_example.sh sweep    the launch-power sweep (examples/launch_power_sweep.m)
#   bash scripts/run_example.sh design   the pump design (examples/design_pumps.m)
#   bash scripts/run_example.sh python   a small Monte Carlo study in Python on Dask
#                                        (examples/python/monte_carlo.py)
set -euo pipefail
case "${1:-link}" in
  link) script=example_link ;;
  egn) script="nli_model = 'egn'; format_Phi = 0.68; figure_dir = fullfile(pwd, 'figures', 'egn_16qam'); example_link" ;;
  sweep) script=launch_power_sweep ;;
  design) script=design_pumps ;;
  python) script="" ;;
  *)
    echo "usage: $0 [egn|sweep|design|python]   (no argument: the example link)" >&2
    exit 2
    ;;
esac
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Only the modules are needed here; scripts/build.sh builds everything.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
if [ -z "$script" ]; then
  cmake --build build -j"$(nproc)" --target _ramanlink
  # Debian's interpreter, which has NumPy, Dask and Matplotlib.
  PYTHONPATH="$PWD/build/python" /usr/bin/python3 examples/python/monte_carlo.py -n 16
  exit
fi
cmake --build build -j"$(nproc)" --target octave_modules
cd examples
octave-cli --no-gui --norc --quiet --no-history --eval "addpath('../build/octave'); ${script}; clear mex"
