#!/usr/bin/env bash
# The command idle-cost.sh runs for VELNO-Blinker: puts the bench's settings
# (bench/settings.json) into the session's fresh config dir and becomes the app.
# With --toast (test-hook builds only) a detached helper first shows one test
# toast from the tray menu and waits until it is dismissed, so the idle window
# measures the state a user is in after a toast. The app releases its web
# processes a minute after the last window hid; the bench shortens that to
# 5 s (a test-hook setting) so that the memory snapshot, 30 s after start,
# sees the state the user is in for the rest of the day.
#   blinker-idle.sh [--toast] APP
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
toast=0
if [[ "${1:-}" == --toast ]]; then
  toast=1
  shift
fi
app=${1:?usage: blinker-idle.sh [--toast] APP}

config="${XDG_CONFIG_HOME:-$HOME/.config}/VELNO-Blinker"
mkdir -p "$config"
cp "$here/settings.json" "$config/settings.json"
if ((toast)); then
  # The subshell exits at once, so the helper is not a child of the app; the
  # sampler adopts it and it is gone long before the memory snapshot.
  (node "$here/toast-once.mjs" "$$" &)
  export BLINKER_RELEASE_SECONDS=5
fi
exec "$app"
