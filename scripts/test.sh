#!/usr/bin/env bash
# Builds everything and runs every test: native unit tests (with address and
# undefined-behaviour sanitizers) and the web UI tests.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

# Layout first: it fails in seconds. C++ against the committed .clang-format.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror --style=file

build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBLINKER_SANITIZE=ON -DBLINKER_TESTS=ON \
  -DBLINKER_TEST_HOOKS=ON
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" -LE display
# Tests that need an X display and a session bus run one by one in a private
# headless session.
bash tests/run-in-session.sh ctest --test-dir "$build" --output-on-failure -L display
# End to end: the real executable, with its test hook, in private desktop sessions.
BLINKER_EXE="$PWD/$build/native/velno-blinker" node --test tests/e2e/
if command -v clang++-14 >/dev/null; then bash scripts/fuzz.sh 10; fi  # each fuzz target briefly

if [[ -f package.json ]]; then
  npm ci --no-audit --no-fund --loglevel=error
  npm run -s format:check  # Prettier
  npm run -s lint          # ESLint
  node --test tests/web/
fi
node --test tests/package/  # the .deb: built, validated, installed, run once and removed
