#!/usr/bin/env bash
# The whole test suite: set-up, build, then every test through CTest. Tests that open windows
# get a virtual X display when none is present.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${VELMORA_BUILD_DIR:-$root/build}"

"$root/scripts/build.sh"

xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r display_number < "$fifo"
  rm -f "$fifo"
  export DISPLAY=":$display_number"
fi

# The engine and its tests again with other compilers, flags and processors, as a distribution's
# rebuild may use them: GCC without optimisation (nothing inlined unless forced), Clang, and GCC for
# aarch64. Warnings are errors.
engine_build() {
  local dir="$1"; shift
  cmake -S "$root" -B "$dir" -G Ninja -DVELMORA_ENGINE_ONLY=ON -DVELMORA_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS=-Werror "$@" >/dev/null
  cmake --build "$dir"
  ctest --test-dir "$dir" --output-on-failure -j2
}
engine_build "$build-engine-debug" -DCMAKE_BUILD_TYPE=Debug
engine_build "$build-engine-clang" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++
# 64-bit ARM (Raspberry Pi, ARM laptops): the plain loops, cross-compiled, run under qemu-user.
engine_build "$build-engine-aarch64" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/aarch64-linux-gnu.cmake" \
  -DVELMORA_GTEST_SOURCE=/usr/src/googletest

# The concurrency test, built and run again with ThreadSanitizer (JUCE included).
tsan="$build-tsan"
cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZER=thread \
  -DVELMORA_BUILD_BENCH=OFF -DVELMORA_TEST_SUITES=plugin >/dev/null
cmake --build "$tsan" --target concurrency_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --test-dir "$tsan" --output-on-failure

# The whole suite again with AddressSanitizer and UndefinedBehaviorSanitizer: memory errors,
# leaks and undefined behaviour stop the run. Release flags, so JUCE comes from the cache.
asan="$build-asan"
cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVELMORA_SANITIZER="address,undefined" -DVELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$asan"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_init_order=1" \
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
  ctest --test-dir "$asan" --output-on-failure -j2

# The Python package, imported from the build tree, with Debian's interpreter (another python3 may
# come first on the PATH). pytest's status 5 means it found no tests: a run that checked nothing.
status=0
PYTHONPATH="$build/python" SONDREL_ANALYZE="$build/tools/sondrel-analyze" \
  /usr/bin/python3 -m pytest -q -p no:cacheprovider "$root/tests/python" || status=$?
if [ "$status" -eq 5 ]; then
  echo "test.sh: pytest collected no tests in tests/python" >&2
fi
[ "$status" -eq 0 ] || exit "$status"

# --- Catalogue scans (sondrel-catalog) ---------------------------------------------------------
# pytest on LocalClusters of two worker processes on the loopback address: faults, resume, albums,
# delivery specifications and records against sondrel-analyze's. About a minute.
PYTHONPATH="$build/python" SONDREL_ANALYZE="$build/tools/sondrel-analyze" \
  /usr/bin/python3 -m pytest -q -p no:cacheprovider "$root/tests/catalog"
# --- end of catalogue scans ---------------------------------------------------------------------

# Every fuzzing seed and every input a fuzzing campaign ever found, replayed once each through the
# harnesses (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, JUCE's audio
# format code instrumented too): the file reading path meets what broke it before.
fuzz="$build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMORA_FUZZ=ON >/dev/null
cmake --build "$fuzz"
ctest --test-dir "$fuzz" --output-on-failure -j2

# Everything, last, so its summary closes the run.
ctest --test-dir "$build" --output-on-failure -j2
