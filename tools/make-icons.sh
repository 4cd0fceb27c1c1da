#!/usr/bin/env bash
# Renders the icons that are drawn from app/icons/torvin.svg: the 48 px PNG
# for desktop themes and the Windows icon (16, 32, 48 and 256 px). The output
# is committed, so building needs neither tool; run this after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
cd app/icons
torvin_install_missing librsvg2-bin icoutils
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in 16 32 48 256; do
    rsvg-convert -w "$size" -h "$size" torvin.svg -o "$work/torvin-$size.png"
done
cp "$work/torvin-48.png" torvin-48.png
icotool -c -o torvin.ico "$work/torvin-16.png" "$work/torvin-32.png" "$work/torvin-48.png" \
    -r "$work/torvin-256.png"
