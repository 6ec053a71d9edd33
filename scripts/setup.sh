#!/usr/bin/env bash
# Installs everything a fresh Debian 12 machine needs to build and test the project.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(cmake ninja-build g++ pkg-config ccache dpkg-dev
  libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxcomposite-dev libxcursor-dev
  libxext-dev libxinerama-dev libxrandr-dev libxrender-dev libjpeg-dev libpng-dev zlib1g-dev
  libflac-dev libvorbis-dev libogg-dev
  libgtest-dev libgmock-dev libbenchmark-dev libebur128-dev nlohmann-json3-dev
  xvfb xauth fonts-dejavu-core
  lilv-utils liblilv-dev lv2-dev lintian man-db lld binutils ardour
  python3 python3-dev python3-numpy python3-pybind11 pybind11-dev python3-pytest python3-scipy
  clang libclang-rt-dev
  g++-aarch64-linux-gnu qemu-user googletest)
# Catalogue scans (sondrel-catalog): Dask's distributed scheduler and matplotlib for summaries.
packages+=(python3-distributed python3-matplotlib)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

"$root/scripts/fetch-juce.sh"
