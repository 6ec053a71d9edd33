#!/usr/bin/env bash
# Benchmarks: the engine's throughput beside libebur128's on the same input in the same run, and
# the cost of a readout after a minute, an hour and a day of material. Extra arguments go to
# Google Benchmark (e.g. --benchmark_repetitions=5).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${VELMORA_BENCH_BUILD_DIR:-$root/build-bench}"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_ENGINE_ONLY=ON \
  -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target velmora_bench
"$build/bench/velmora_bench" "$@"
