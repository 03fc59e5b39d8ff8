#!/usr/bin/env bash
# Builds the application and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBLINKER_TESTS=OFF
cmake --build "$build"

if [[ ! -x "$build/velno-blinker" ]]; then
  echo "Built the native core. The window layer (tray, settings window, toasts) is not there yet." >&2
  exit 0
fi
exec "$build/velno-blinker"
