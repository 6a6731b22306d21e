#!/usr/bin/env bash
# Writes the Octave package, dist/ramanlink-<version>.tar.gz (or into the
# folder given), in the layout `pkg install` expects:
#   DESCRIPTION, COPYING, INDEX, NEWS
#   inst/  the modules' help texts, the examples and the gain-curve data
#   src/   the sources the modules need and a Makefile that builds them with CMake
# The version comes from CMake's project(); a configure-only run fills it in.
#   bash scripts/make_octave_package.sh [output-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/dist}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S "$root" -B "$work/configure" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
      -DLINK_TOOLKIT_BENCH=OFF >/dev/null
version=$(sed -n 's/^Version: //p' "$work/configure/octave_package/DESCRIPTION")
name="ramanlink-$version"
pkg="$work/$name"
mkdir -p "$pkg/inst/data" "$pkg/src"

cp "$work/configure/octave_package/DESCRIPTION" "$pkg/DESCRIPTION"
cp "$root/LICENSE" "$pkg/COPYING"
cp "$root/NEWS" "$pkg/NEWS"

modules=(Quellor Brenvik Varnoth Varnex)
for m in "${modules[@]}"; do cp "$work/configure/help/$m.m" "$pkg/inst/"; done
cp "$root"/examples/*.m "$pkg/inst/"
cp "$root"/examples/data/*.csv "$pkg/inst/data/"

# The sources of the modules only: no tests, benchmarks or fuzzers, so the
# package builds without GoogleTest or Google Benchmark.
cp "$root/CMakeLists.txt" "$root/LICENSE" "$pkg/src/"
for dir in cmake contract simd host parallel physics power_profile ase nli; do
  cp -r "$root/$dir" "$pkg/src/"
done
cp "$root/octave_package/Makefile" "$pkg/src/Makefile"

{
  echo "ramanlink >> Raman link toolkit"
  echo "Modules"
  echo " ${modules[*]}"
  echo "Examples"
  for f in "$root"/examples/*.m; do basename "$f" .m; done | sed 's/^/ /'
} >"$pkg/INDEX"

mkdir -p "$out"
tar -C "$work" --sort=name --owner=0 --group=0 --numeric-owner -cf - "$name" | gzip -n >"$out/$name.tar.gz"
echo "$out/$name.tar.gz"
