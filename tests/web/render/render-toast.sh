#!/usr/bin/env bash
# Renders the toast page with sample payloads in headless Chromium and writes PNG
# screenshots into the given directory. Usage: tests/web/render/render-toast.sh OUT_DIR [SAMPLE...]
set -euo pipefail
if (($# < 1)); then
  echo "usage: $0 OUT_DIR [SAMPLE...]" >&2
  exit 2
fi
out=$(realpath -m "$1")
shift
cd "$(dirname "$0")/../../.."

command -v chromium >/dev/null || bash scripts/install-deps.sh
[[ -d node_modules/playwright-core ]] || npm ci --no-audit --no-fund --loglevel=error
exec node tests/web/render/render-toast.mjs "$out" "$@"
