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

# Everything, last, so its summary closes the run.
ctest --test-dir "$build" --output-on-failure -j2
