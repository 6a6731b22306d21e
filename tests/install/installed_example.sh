#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs the example link from an
# unrelated folder with only the installed folder on the Octave path.
#   installed_example.sh <build-dir> <octave-cli>
set -euo pipefail
build="$1"
octave="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
# The license travels with the install, and the help texts carry the version.
test -f "$work/prefix/raman_link_toolkit/LICENSE" || { echo "LICENSE not installed"; exit 1; }
if grep -l "@PROJECT_VERSION@" "$work"/prefix/raman_link_toolkit/{Quellor,Brenvik,Varnoth,Varnex}.m; then
  echo "installed help texts without the version"
  exit 1
fi
mkdir "$work/elsewhere"
cd "$work/elsewhere"
"$octave" --no-gui --norc --quiet --no-history --eval "
  addpath('$work/prefix/raman_link_toolkit');
  figure_dir = fullfile(pwd, 'figures');
  example_link;
  for f = {'power_profiles_span1.png', 'snr_vs_wavelength.png', 'noise_vs_span.png', 'gsnr_vs_span.png'}
    assert(exist(fullfile(figure_dir, f{1}), 'file') == 2, ['missing ' f{1}]);
  end
  assert(strcmp(fileparts(which('Quellor')), '$work/prefix/raman_link_toolkit'), 'Quellor not from the install');
  disp('installed example ran');" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
grep -q "installed example ran" "$work/log"

# The Python package from the same folder, when the build has it.
python="$work/prefix/raman_link_toolkit/python"
if [ -d "$python/ramanlink" ]; then
  PYTHONPATH="$python" PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m ramanlink evaluate \
    "$work/prefix/raman_link_toolkit/example_link.json" --figures "$work/elsewhere/py_figures" >"$work/log" 2>&1 ||
    { cat "$work/log"; exit 1; }
  grep -q "GSNR at the link end" "$work/log"
  for f in power_profiles_span1.png snr_vs_wavelength.png noise_vs_span.png gsnr_vs_span.png; do
    [ -f "$work/elsewhere/py_figures/$f" ] || { echo "missing $f from the Python command line"; exit 1; }
  done
fi
