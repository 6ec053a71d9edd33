#!/usr/bin/env bash
# Builds the Debian package into the build folder: build/velmora-sondrel_<version>_<arch>.deb
# (the VST3 and LV2 bundles, sondrel-analyze with its manual page, README and licence notes), and
# beside it build/velmora-sondrel-dbgsym_<version>_<arch>.ddeb with their debug symbols.
# Install it with: apt install ./build/velmora-sondrel_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${VELMORA_BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
# Only what the package holds, not the tests and benchmarks.
cmake --build "$build" --target velmora_package_files
rm -f "$build"/velmora-sondrel*.deb "$build"/velmora-sondrel-dbgsym_*.ddeb "$build"/python3-sondrel*.*deb
(cd "$build" && cpack --config CPackConfig.cmake >/dev/null)
echo "Package: $(ls "$build"/velmora-sondrel_*.deb)"
echo "Debug symbols: $(ls "$build"/velmora-sondrel-dbgsym_*.ddeb)"
