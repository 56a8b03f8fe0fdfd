#!/usr/bin/env bash
# Starts the program in a private X server and goes through it as a person would: the window
# comes up (screenshot window-empty.png), two workbooks are added with the add-files dialog,
# "Start Extracting" fills the results and says so (screenshot window-results.png), and the
# close box ends the program, leaving no suite process behind.
# Usage: screenshot.sh BIN-DIR CLOSE-WINDOW-TOOL OUTPUT-FOLDER   (needs TESSALOOM_TEST_DATA)
set -euo pipefail

if [ "${1:-}" != --inside ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside "$@"
fi
shift
bin=$1 closer=$2 outdir=$3
out=$outdir/window-empty.png
mkdir -p "$outdir"
export QT_QPA_PLATFORM=xcb
. "$(dirname "$0")/../../support/wait.sh"
wait_for_display || exit 1

"$bin/tessaloom" &
pid=$!
cleanup() {
    # Only if something went wrong: the program ends its own suite on SIGTERM.
    if kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT

# The window appears once the start-up check has reached the suite.
wid=$(wait_until first_window '^Tessaloom$' || true)
[ -n "$wid" ] || { echo "the window never came up" >&2; exit 1; }

# Wait until the window has been painted: a blank window is one colour only.
painted() {
    import -window "$wid" "$out" && [ "$(convert "$out" -format '%k' info:)" -gt 10 ]
}
wait_until painted || { echo "the window was never painted" >&2; exit 1; }
size=$(convert "$out" -format '%wx%h' info:)
[ "$size" = 536x525 ] || { echo "unexpected window size $size" >&2; exit 1; }

# A person's way through: add two workbooks with the add-files dialog, start extracting,
# and see the addresses.
data=${TESSALOOM_TEST_DATA:?}/sheets
xdotool mousemove --window "$wid" 136 196 click 1
dialog=$(wait_until first_window '^Add File' || true)
[ -n "$dialog" ] || { echo "the add-files dialog never came up" >&2; exit 1; }
xdotool windowfocus --sync "$dialog"
xdotool type --delay 20 "$data/"
xdotool key Return
sleep 1
xdotool type --delay 20 '"book.ods" "small.ods"'
xdotool key Return
wait_until gone '^Add File' || true
xdotool mousemove --window "$wid" 268 262 click 1
done_box=$(wait_until other_window '^Tessaloom$' "$wid" || true)
[ -n "$done_box" ] || { echo "no message after Start Extracting" >&2; exit 1; }
xdotool windowfocus --sync "$done_box"
xdotool key Return
sleep 1
import -window "$wid" "$outdir/window-results.png"
# Addresses stand in the results list's first lines (below its heading): more than the
# background's colours there.
found=$(convert "$outdir/window-results.png" -crop 300x40+10+302 -format '%k' info:)
[ "$found" -gt 2 ] || { echo "no results listed" >&2; exit 1; }

"$closer" "$wid"
status=0
ended() { ! kill -0 "$pid" 2>/dev/null; }
wait_until ended || { echo "the program did not end on close" >&2; exit 1; }
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { echo "the program ended with status $status" >&2; exit 1; }

left=$(pgrep -f "tessaloom-pipe-$pid-" || true)
[ -z "$left" ] || { echo "suite processes left: $left" >&2; exit 1; }
echo "screenshots in $outdir"
