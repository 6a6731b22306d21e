#!/usr/bin/env bash
# Installs the Debian packages the toolkit needs to build, test and run,
# skipping those already present.  Recommended packages are not installed, so
# everything used at run time is listed here: Octave draws its figures with
# the FreeFont faces and its print command looks for Ghostscript.  The Python
# package runs under Debian's /usr/bin/python3 with Debian's NumPy, Dask and
# Matplotlib.
set -euo pipefail

packages=(build-essential cmake pkg-config octave liboctave-dev zlib1g-dev
          nlohmann-json3-dev libgtest-dev libbenchmark-dev gnuplot-nox fonts-freefont-otf ghostscript
          octave-parallel clang libclang-rt-dev
          python3-dev pybind11-dev python3-numpy python3-distributed python3-matplotlib python3-pytest)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
