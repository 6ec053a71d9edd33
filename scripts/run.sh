#!/usr/bin/env bash
# The main job: set up, build, install the plug-in into ~/.vst3, then analyse the built-in demo
# signal with the offline analyzer and write a picture of the plug-in's window at the end of it.
# Arguments are passed to the analyzer (e.g. audio files to analyse instead of the demo).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${VELMORA_BUILD_DIR:-$root/build}"

# Only what the main job needs: the plug-in and the analyzer (the test command builds the rest).
"$root/scripts/build.sh" VelmoraSondrel_VST3 sondrel-analyze
cmake --install "$build" >/dev/null
echo "Installed the plug-in: $HOME/.vst3/Velmora Sondrel.vst3"
echo

snapshots="$build/snapshots/"
"$build/tools/sondrel-analyze" --snapshot "$snapshots" "$@"
echo "Window snapshots: $snapshots"
