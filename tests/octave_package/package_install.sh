#!/usr/bin/env bash
# The Octave package from end to end, in a temporary package prefix and package
# lists so that nothing of the user's is touched:
#   1. scripts/make_octave_package.sh writes ramanlink-<version>.tar.gz;
#   2. `pkg install -local` builds it and installs it into the prefix (-local,
#      since as root pkg would otherwise install globally);
#   3. a fresh Octave loads it with `pkg load` and runs a short link, which must
#      equal, bit for bit, the same link through this build's modules; `help`
#      shows the version;
#   4. `pkg uninstall` leaves the prefix empty.
#   package_install.sh <source-dir> <build-dir> <octave-cli> <version>
set -euo pipefail
src="$1"
build="$2"
octave="$3"
version="$4"
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/prefix"
run_octave() {
  (cd "$work" && "$octave" --no-gui --norc --quiet --no-history --eval "$1") >"$work/log" 2>&1 \
    || { cat "$work/log"; exit 1; }
  cat "$work/log"
}
# Every Octave session below sees only the temporary prefix and lists.
pkg_setup="pkg prefix '$work/prefix' '$work/prefix'; pkg local_list '$work/local_list'; \
  pkg global_list '$work/global_list';"

bash "$src/scripts/make_octave_package.sh" "$work/dist" >/dev/null
tarball="$work/dist/ramanlink-$version.tar.gz"
test -f "$tarball" || { echo "no $tarball"; exit 1; }

# The reference: this build's modules and the tree's examples.
run_octave "addpath('$build/octave'); addpath('$src/examples'); addpath('$here');
  r = link_results(); save('-binary', 'reference.bin', 'r');" >/dev/null

# Builds the modules again, with at most two jobs: other tests run beside it
# (pkg runs make with nproc jobs, which OMP_NUM_THREADS caps).
echo "== pkg install"
OMP_NUM_THREADS=2 run_octave "$pkg_setup pkg install -local '$tarball'; pkg list"

echo "== pkg load"
run_octave "$pkg_setup pkg load ramanlink
  prefix = fullfile('$work', 'prefix');
  for f = {'Quellor', 'Brenvik', 'Varnoth', 'Varnex', 'example_link_params', 'run_link'}
    assert(strncmp(which(f{1}), prefix, numel(prefix)), '%s is not from the package: %s', f{1}, which(f{1}));
  end
  h = help('Quellor');
  line = regexp(h, 'ramanlink [^\n]*', 'match', 'once');
  assert(strncmp(line, 'ramanlink $version ', numel('ramanlink $version ')), 'help Quellor: %s', line);
  printf('help Quellor: %s\n', line);
  addpath('$here');
  r = link_results();
  ref = load('reference.bin');
  assert(isequal(r, ref.r), 'the package modules differ from the build tree''s');
  printf('short link: GSNR %.4f..%.4f dB, identical to the build tree''s modules\n', min(r.gsnr_dB), max(r.gsnr_dB));"

echo "== pkg uninstall"
# -local as for the install: as root, pkg would otherwise work on the global list.
run_octave "$pkg_setup pkg uninstall -local ramanlink
  assert(isempty(pkg('list')), 'ramanlink is still listed after pkg uninstall');"
left=$(find "$work/prefix" -mindepth 1)
if [ -n "$left" ]; then
  echo "pkg uninstall left in the prefix:"
  echo "$left"
  exit 1
fi
echo "prefix empty"
