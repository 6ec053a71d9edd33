#!/usr/bin/env bash
# Runs a fuzzing campaign on one format's harness: scripts/fuzz.sh wav|aiff|flac|ogg SECONDS
# The harness reads each input through the path sondrel-analyze gives a file, under AddressSanitizer
# and UndefinedBehaviorSanitizer, with at most 512 MB and 1 s per input. The corpus grows in
# build-fuzz/corpus/FORMAT (kept between campaigns); a failing input is written to
# build-fuzz/findings/FORMAT/. Once fixed, copy it to tests/fuzz/regressions/FORMAT/, where
# scripts/test.sh replays it. Runs at the lowest priority: the machine may be shared.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${VELMORA_FUZZ_BUILD_DIR:-$root/build-fuzz}"

format="${1:-}"
seconds="${2:-}"
case "$format" in wav|aiff|flac|ogg) ;; *)
  echo "usage: scripts/fuzz.sh wav|aiff|flac|ogg SECONDS" >&2; exit 2 ;;
esac
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: scripts/fuzz.sh wav|aiff|flac|ogg SECONDS" >&2; exit 2; }

"$root/scripts/setup.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMORA_FUZZ=ON >/dev/null
cmake --build "$build" --target "${format}_fuzzer"

corpus="$build/corpus/$format"
findings="$build/findings/$format"
mkdir -p "$corpus" "$findings"
cd "$build"
# Fork mode: the campaign goes on past an input that took too long (its time is wall-clock, and
# a starved process on a busy machine can miss it without being slow; each such input is kept
# in the findings folder to be replayed), but stops at the first crash.
exec nice -n 19 "./${format}_fuzzer" -fork=1 -ignore_crashes=0 -max_total_time="$seconds" \
  -rss_limit_mb=512 -timeout=1 \
  -dict="$root/fuzz/$format.dict" -artifact_prefix="$findings/" -print_final_stats=1 \
  "$corpus" "$build/seeds/$format" "$root/tests/fuzz/regressions/$format"
