#!/usr/bin/env bash
# Draws the program's icon (64x64 PNG): a green sheet with a grid and an "@".
# Usage: make-icon.sh OUTPUT.png   (needs ImageMagick and fonts-liberation)
set -euo pipefail
out=$1
convert -size 64x64 xc:none \
    -fill '#1f7a4d' -stroke '#145233' -strokewidth 2 -draw 'roundrectangle 3,3 60,60 9,9' \
    -stroke '#ffffff' -strokewidth 1 -fill none \
    -draw 'line 4,20 59,20' -draw 'line 4,36 59,36' -draw 'line 22,4 22,59' \
    -stroke none -fill '#ffffff' -font Liberation-Sans-Bold -pointsize 40 \
    -gravity center -annotate +5+5 '@' \
    -strip "$out"
