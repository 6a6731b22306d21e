#!/usr/bin/env bash
# A module relinked because one of its deepest sources changed gets a new
# version manifest (a new UUID), not the one of its previous build.
#   manifest_refresh.sh <source-dir> <build-dir> <Name>=<source> ...
set -euo pipefail
src="$1"
build="$2"
shift 2
for pair in "$@"; do
  name="${pair%%=*}"
  file="$src/${pair#*=}"
  manifest="$build/generated/${name}_octave_manifest.c"
  cmake --build "$build" --target "${name}_octave" >/dev/null
  before=$(md5sum <"$manifest")
  touch "$file"
  cmake --build "$build" --target "${name}_octave" >/dev/null
  after=$(md5sum <"$manifest")
  if [ "$before" = "$after" ]; then
    echo "$name: relinked after $file changed, but its manifest was not rewritten"
    exit 1
  fi
  echo "$name: new manifest after $file changed"
done
