#!/usr/bin/env bash
# Runs a command in a private headless desktop session: HOME and every XDG
# directory in a fresh temp dir, an Xvfb display and a session bus that starts
# no services.
#
#   tests/run-in-session.sh [--watcher] command [args...]
#
# --watcher  also runs a StatusNotifierWatcher (status-notifier-watcher) on
#            the bus, as a desktop with a tray host would.
# The command's exit status is the script's.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

if [[ "${1:-}" == --inside ]]; then
    shift
    watcher_pid=
    if [[ "${BLINKER_SESSION_WATCHER:-0}" == 1 ]]; then
        status-notifier-watcher >/dev/null 2>&1 &
        watcher_pid=$!
        gdbus wait --session --timeout 20 org.kde.StatusNotifierWatcher
    fi
    status=0
    "$@" || status=$?
    if [[ -n "$watcher_pid" ]]; then
        kill "$watcher_pid" 2>/dev/null || true
    fi
    exit "$status"
fi

watcher=0
if [[ "${1:-}" == --watcher ]]; then
    watcher=1
    shift
fi
if (($# == 0)); then
    echo "usage: $0 [--watcher] command [args...]" >&2
    exit 2
fi

session="$(mktemp -d "${TMPDIR:-/tmp}/blinker-session-XXXXXX")"
trap 'rm -rf "$session"' EXIT
export HOME="$session/home"
export XDG_CONFIG_HOME="$session/config" XDG_DATA_HOME="$session/data"
export XDG_CACHE_HOME="$session/cache" XDG_STATE_HOME="$session/state"
export XDG_RUNTIME_DIR="$session/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# No accessibility bridge: it would look for a bus of its own.
export NO_AT_BRIDGE=1 GDK_BACKEND=x11 BLINKER_SESSION_WATCHER="$watcher"
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY

status=0
xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24 -nolisten tcp" \
    dbus-run-session --config-file="$here/session-bus.conf" -- \
    "$here/run-in-session.sh" --inside "$@" || status=$?
exit "$status"
