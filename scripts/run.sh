#!/usr/bin/env bash
# The main job: set up, build, install the plug-in into the user's plug-in folders (~/.vst3 and
# ~/.lv2, or VELMORA_VST3_DIR and VELMORA_LV2_DIR), then analyse the built-in demo signal with the
# offline analyzer and write a picture of the plug-in's window at the end of it.
# Arguments are passed to the analyzer (e.g. audio files to analyse instead of the demo).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${VELMORA_BUILD_DIR:-$root/build}"

# Only what the main job needs: the plug-in and the analyzer (the test command builds the rest).
"$root/scripts/build.sh" VelmoraSondrel_VST3 VelmoraSondrel_LV2 sondrel-analyze

# The install rules place the bundles below a prefix (lib/vst3, lib/lv2, as a system install
# does); the user's folders take the bundles themselves, so they are staged first.
vst3_dir="${VELMORA_VST3_DIR:-$HOME/.vst3}"
lv2_dir="${VELMORA_LV2_DIR:-$HOME/.lv2}"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --component plugins --prefix "$stage" >/dev/null
mkdir -p "$vst3_dir" "$lv2_dir"
rm -rf "$vst3_dir/Velmora Sondrel.vst3" "$lv2_dir/Velmora Sondrel.lv2"
cp -R "$stage/lib/vst3/Velmora Sondrel.vst3" "$vst3_dir/"
cp -R "$stage/lib/lv2/Velmora Sondrel.lv2" "$lv2_dir/"
echo "Installed the plug-in: $vst3_dir/Velmora Sondrel.vst3"
echo "                       $lv2_dir/Velmora Sondrel.lv2"
echo

snapshots="$build/snapshots/"
"$build/tools/sondrel-analyze" --snapshot "$snapshots" "$@"
echo "Window snapshots: $snapshots"
