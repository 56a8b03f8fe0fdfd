#!/usr/bin/env bash
# Starts the program in a private X server, waits for its window, takes a screenshot of it
# and closes it by its close box; the program must then end by itself with no suite left.
# Usage: screenshot.sh BIN-DIR CLOSE-WINDOW-TOOL OUTPUT.png
set -euo pipefail

if [ "${1:-}" != --inside ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside "$@"
fi
shift
bin=$1 closer=$2 out=$3
export QT_QPA_PLATFORM=xcb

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
wid=$(timeout 180 xdotool search --sync --onlyvisible --name '^Tessaloom$' | head -n 1)
[ -n "$wid" ] || { echo "the window never came up" >&2; exit 1; }

# Wait until the window has been painted: a blank window is one colour only.
for _ in $(seq 1 120); do
    import -window "$wid" "$out"
    colours=$(convert "$out" -format '%k' info:)
    [ "$colours" -gt 10 ] && break
    sleep 0.5
done
[ "$colours" -gt 10 ] || { echo "the window was never painted" >&2; exit 1; }
size=$(convert "$out" -format '%wx%h' info:)
[ "$size" = 536x525 ] || { echo "unexpected window size $size" >&2; exit 1; }

"$closer" "$wid"
status=0
timeout 60 tail --pid="$pid" -f /dev/null || { echo "the program did not end on close" >&2; exit 1; }
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { echo "the program ended with status $status" >&2; exit 1; }

left=$(pgrep -f "tessaloom-pipe-$pid-" || true)
[ -z "$left" ] || { echo "suite processes left: $left" >&2; exit 1; }
echo "screenshot: $out"
