#!/usr/bin/env bash
# Renders a view of the web UI with sample data in headless Chromium and writes PNG
# screenshots into the given directory, installing Chromium and playwright-core first when
# they are missing. Usage: tools/render/render.sh VIEW OUT_DIR [SAMPLE...]
#   VIEW: toast, home, editor or posedit
set -euo pipefail
if (($# < 2)); then
  echo "usage: $0 VIEW OUT_DIR [SAMPLE...]" >&2
  exit 2
fi
view=$1
out=$(realpath -m "$2")
shift 2
cd "$(dirname "$0")/../.."

command -v chromium >/dev/null || bash scripts/install-deps.sh
[[ -d node_modules/playwright-core ]] || npm ci --no-audit --no-fund --loglevel=error
exec node tools/render/render.mjs "$view" "$out" "$@"
