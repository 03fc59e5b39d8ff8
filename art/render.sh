#!/usr/bin/env bash
# Renders the project's own pictures from their SVG sources:
#   art/home-bg.svg  -> web/home-bg.png   (1149 x 1281, settings window background)
#   art/memo-bg.svg  -> web/memo-bg.png   (1500 x 1500, built-in toast picture)
#   icons/icon.svg   -> icons/32x32.png, icons/128x128.png, icons/128x128@2x.png, icons/icon.ico
# Needs the Debian packages librsvg2-bin, optipng and imagemagick.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

# ImageMagick under its versioned name, so that no wrapper called `convert`
# earlier in PATH can flatten the icon's transparency.
im=""
for candidate in magick convert-im6.q16 convert-im6 convert; do
  if command -v "$candidate" >/dev/null 2>&1; then im="$candidate"; break; fi
done
for tool in rsvg-convert optipng; do
  command -v "$tool" >/dev/null 2>&1 || { echo "render.sh: $tool is missing (apt-get install librsvg2-bin optipng imagemagick)" >&2; exit 1; }
done
[[ -n "$im" ]] || { echo "render.sh: ImageMagick is missing (apt-get install imagemagick)" >&2; exit 1; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# render SRC WIDTH HEIGHT OUT: exact pixel size, metadata stripped, losslessly shrunk.
render() {
  rsvg-convert --width "$2" --height "$3" --format png --output "$4" "$1"
  optipng -quiet -o5 -strip all "$4"
}

render art/home-bg.svg 1149 1281 web/home-bg.png
render art/memo-bg.svg 1500 1500 web/memo-bg.png

render icons/icon.svg 32 32 icons/32x32.png
render icons/icon.svg 128 128 icons/128x128.png
render icons/icon.svg 256 256 icons/128x128@2x.png

ico_parts=()
for size in 16 24 48 64; do
  rsvg-convert --width "$size" --height "$size" --format png --output "$tmp/$size.png" icons/icon.svg
  ico_parts+=("$tmp/$size.png")
done
"$im" "$tmp/16.png" "$tmp/24.png" icons/32x32.png "$tmp/48.png" "$tmp/64.png" \
  icons/128x128.png icons/128x128@2x.png icons/icon.ico
