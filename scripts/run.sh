#!/usr/bin/env bash
# Builds the application and runs it. Without a display it runs in a private
# headless session and prints the paths of screenshots it took there.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBLINKER_TESTS=OFF
cmake --build "$build"

exe="$build/native/velno-blinker"
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec "$exe"
fi
# No display: run it in a private headless desktop with a compositor and a tray
# host, and leave screenshots of the settings window and a test toast.
echo "No display: running VELNO-Blinker in a headless session." >&2
exec node scripts/headless-demo.mjs "$exe" build/screenshots
