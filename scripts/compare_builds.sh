#!/usr/bin/env bash
# Runs the four modules of two builds on the same links and compares their
# outputs:  scripts/compare_builds.sh <octave dir before> <octave dir after> [bits]
# (e.g. another checkout's build/octave and this one's); with "bits", every
# output must be bit-identical.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
before="$(cd "$1" && pwd)"
after="$(cd "$2" && pwd)"
mode="${3:-bounds}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
for side in before after; do
  dir="${!side}"
  octave-cli --no-gui --norc --quiet --no-history --eval "addpath('$dir'); addpath('$here'); dump_link_outputs('$tmp/$side.bin');"
done
octave-cli --no-gui --norc --quiet --no-history --eval "addpath('$here'); compare_link_outputs('$tmp/before.bin', '$tmp/after.bin', '$mode');"
