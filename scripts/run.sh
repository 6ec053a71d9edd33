#!/usr/bin/env bash
# The main job: set up, build, install the plug-in into ~/.vst3 and analyse the built-in demo
# signal (or the files given as arguments) with the offline analyzer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${VELMORA_BUILD_DIR:-$root/build}"

"$root/scripts/build.sh"
cmake --install "$build" >/dev/null
echo "Installed: $HOME/.vst3/Velmora Sondrel.vst3"
