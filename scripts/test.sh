#!/usr/bin/env bash
# Builds everything and runs every test: native unit tests (with address and
# undefined-behaviour sanitizers) and the web UI tests.
set -euo pipefail
cd "$(dirname "$0")/.."

# How long each step took, printed at the end (also after a failure): CI has
# a time limit, and the run only stays inside it if each step's cost is seen.
step_times=()
timed() {
  local name=$1 start=$SECONDS status=0
  shift
  "$@" || status=$?
  step_times+=("$(printf '%6d s  %s' $((SECONDS - start)) "$name")")
  return "$status"
}
print_times() {
  printf 'test.sh: time per step\n' >&2
  printf '%s\n' "${step_times[@]}" >&2
  printf '%6d s  in all\n' "$SECONDS" >&2
}
trap print_times EXIT

timed "system packages" bash scripts/install-deps.sh

# Layout first: it fails in seconds. C++ against the committed .clang-format.
clang_format() { git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror --style=file; }
timed "C++ layout" clang_format

build=build/test
timed "configure" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBLINKER_SANITIZE=ON \
  -DBLINKER_TESTS=ON -DBLINKER_TEST_HOOKS=ON
timed "build" cmake --build "$build"
timed "native unit tests" ctest --test-dir "$build" --output-on-failure -j"$(nproc)" -LE display
# Tests that need an X display and a session bus run one by one in a private
# headless session.
timed "native tests with a display" bash tests/run-in-session.sh ctest --test-dir "$build" --output-on-failure -L display
# End to end: the real executable, with its test hook, in private desktop
# sessions. Each file has sessions of its own (display, bus, home), so two
# files run side by side: much of the suite waits for the scheduler's
# quarter-minute checks, and the other file uses that time.
timed "end to end" env BLINKER_EXE="$PWD/$build/native/velno-blinker" \
  node --test --test-concurrency="${BLINKER_E2E_JOBS:-2}" tests/e2e/
if command -v clang++-14 >/dev/null; then timed "fuzzing" bash scripts/fuzz.sh 10; fi  # each target briefly

# Chained: `set -e` does not reach into a function that `timed` runs.
web_tests() {
  npm ci --no-audit --no-fund --loglevel=error &&
    npm run -s format:check && # Prettier
    npm run -s lint &&         # ESLint
    node --test tests/web/
}
if [[ -f package.json ]]; then timed "web UI tests" web_tests; fi
# The .deb: built, validated, installed, run once and removed.
timed "package test" node --test tests/package/
