#!/bin/sh
# Starts an X server on a free display, runs the clipboard probe on it and lets xclip read.
set -eu
probe=$1
command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed"; exit 1; }
command -v xclip >/dev/null || { echo "xclip is not installed"; exit 1; }
QT_QPA_PLATFORM=xcb exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$probe"
