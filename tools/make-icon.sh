#!/usr/bin/env bash
# Renders the program's icon from its drawing (packaging/icons/tessaloom.svg): the PNG sizes
# of the desktop's icon theme, and the 64x64 window icon built into the program.
# Usage: make-icon.sh   (needs rsvg-convert from librsvg2-bin)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
svg=$here/packaging/icons/tessaloom.svg
for size in 16 22 24 32 48 64 128 256; do
    dir=$here/packaging/icons/hicolor/${size}x${size}/apps
    mkdir -p "$dir"
    rsvg-convert -w "$size" -h "$size" "$svg" -o "$dir/tessaloom.png"
done
cp "$here/packaging/icons/hicolor/64x64/apps/tessaloom.png" "$here/src/app/icons/tessaloom.png"
