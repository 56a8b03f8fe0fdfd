#!/usr/bin/env bash
# Draws the reorder pointer (32x32 .ico): a list row between an up and a down arrow.
# Usage: make-drag-icon.sh OUTPUT.ico   (needs ImageMagick)
set -euo pipefail
out=$1
convert -size 32x32 xc:none \
    -fill '#ffffff' -stroke '#000000' -strokewidth 1 \
    -draw 'polygon 16,1 23,9 19,9 19,12 13,12 13,9 9,9' \
    -draw 'polygon 16,31 23,23 19,23 19,20 13,20 13,23 9,23' \
    -fill '#1f7a4d' -stroke '#0d3b24' -draw 'rectangle 4,13 27,19' \
    -stroke '#ffffff' -draw 'line 7,16 24,16' \
    -strip "$out"
