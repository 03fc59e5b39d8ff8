#!/usr/bin/env bash
# Regenerates docs/screenshots/: the end-to-end tests that use the settings
# window and the toast by hand take them along the way (home view, reminder
# editor, app settings dialog and layout editor in Korean, in English and in
# the black theme; a toast in each language), here into docs/screenshots.
# Uses the test build of scripts/test.sh, or the executable in $BLINKER_EXE.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ -z "${BLINKER_EXE:-}" ]]; then
  bash scripts/install-deps.sh
  build=build/test
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBLINKER_SANITIZE=ON -DBLINKER_TESTS=ON \
    -DBLINKER_TEST_HOOKS=ON
  cmake --build "$build" --target velno-blinker
  BLINKER_EXE="$PWD/$build/native/velno-blinker"
fi

out="$PWD/docs/screenshots"
mkdir -p "$out"
BLINKER_EXE="$BLINKER_EXE" BLINKER_SCREENSHOTS_DIR="$out" \
  node --test tests/e2e/settings-ui.test.mjs tests/e2e/toast.test.mjs
ls "$out"/*.png
