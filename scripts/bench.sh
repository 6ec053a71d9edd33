#!/usr/bin/env bash
# Benchmarks, built with JUCE into build-bench and run one after the other:
#   velmora_bench     the engine's throughput beside libebur128's on the same input in the same
#                     run, and the cost of a readout after a minute, an hour and a day of material;
#   velmora_ui_bench  the open editor: one full paint of the window, one refresh tick, and a second
#                     of the window at its 20 Hz refresh with a programme playing and with
#                     measurements that stand still (core_pct: share of one core);
#   velmora_audio_bench the plug-in's slowest audio callback: ordinary, after a one-second hold,
#                     and a host reset after a day (goal: 133 us, a tenth of 64 frames at 48 kHz).
# Extra arguments go to all (Google Benchmark's, e.g. --benchmark_repetitions=5).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${VELMORA_BENCH_BUILD_DIR:-$root/build-bench}"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_ENGINE_ONLY=OFF \
  -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target velmora_bench velmora_ui_bench velmora_audio_bench
"$build/bench/velmora_bench" "$@"
"$build/bench/velmora_ui_bench" "$@"
"$build/bench/velmora_audio_bench" "$@"
