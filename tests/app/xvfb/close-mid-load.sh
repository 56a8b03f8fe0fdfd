#!/usr/bin/env bash
# The real program over the real suite, while the suite loads a workbook that takes it a long
# time: the window still opens the add-files dialog on a click, and its close box ends the
# program within a few seconds, long before the load would have ended, with no suite left.
# Usage: close-mid-load.sh BIN-DIR CLOSE-WINDOW-TOOL [ROWS]
set -euo pipefail

if [ "${1:-}" != --inside ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside "$@"
fi
shift
bin=$1 closer=$2 rows=${3:-1000000}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
export QT_QPA_PLATFORM=xcb

pid=""
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

python3 "$here/make-slow-workbook.py" "$work/slow.ods" "$rows" 4

"$bin/tessaloom" &
pid=$!
wid=$(timeout 180 xdotool search --sync --onlyvisible --name '^Tessaloom$' | head -n 1)
[ -n "$wid" ] || { echo "the window never came up" >&2; exit 1; }

# The add-files dialog: type the folder, then the file.
add_file() {
    xdotool mousemove --window "$wid" 136 196 click 1
    local dialog
    dialog=$(timeout 60 xdotool search --sync --onlyvisible --name '^Add File' | head -n 1)
    xdotool windowfocus --sync "$dialog"
    xdotool type --delay 20 "$work/"
    xdotool key Return
    sleep 1
    xdotool type --delay 20 '"slow.ods"'
    xdotool key Return
    for _ in $(seq 1 60); do
        xdotool search --onlyvisible --name '^Add File' >/dev/null || return 0
        sleep 0.5
    done
    echo "the add-files dialog did not close" >&2
    exit 1
}
add_file

suite_busy() {  # CPU seconds of our suites so far
    local pids
    pids=$(pgrep -d, -f "tessaloom-pipe-$pid-" || true)
    [ -n "$pids" ] && ps -o times= -p "$pids" | awk '{ s += $1 } END { print s + 0 }'
}
before=$(suite_busy)
xdotool mousemove --window "$wid" 268 262 click 1   # Start Extracting
sleep 3
after=$(suite_busy)
[ "${after:-0}" -gt "${before:-0}" ] || { echo "the suite is not loading" >&2; exit 1; }

# A click while the suite loads: the dialog comes up, and goes again with Escape.
started=$(date +%s.%N)
xdotool mousemove --window "$wid" 136 196 click 1
dialog=$(timeout 8 xdotool search --sync --onlyvisible --name '^Add File' | head -n 1 || true)
[ -n "$dialog" ] || { echo "the window did not answer a click while the suite loaded" >&2; exit 1; }
answered=$(date +%s.%N)
xdotool windowfocus --sync "$dialog" key Escape
for _ in $(seq 1 40); do
    xdotool search --onlyvisible --name '^Add File' >/dev/null || break
    sleep 0.25
done

# Still loading: no "Done." box has come up.
if xdotool search --onlyvisible --name '^Tessaloom$' | grep -qvx "$wid"; then
    echo "the load ended before the close: make the workbook bigger" >&2
    exit 1
fi
"$closer" "$wid"
closed=$(date +%s.%N)
timeout 10 tail --pid="$pid" -s 0.05 -f /dev/null || { echo "the program did not end within 10 s of the close" >&2; exit 1; }
ended=$(date +%s.%N)
status=0
wait "$pid" || status=$?
pid_was=$pid
pid=""
[ "$status" -eq 0 ] || { echo "the program ended with status $status" >&2; exit 1; }
left=$(pgrep -f "tessaloom-pipe-$pid_was-" || true)
[ -z "$left" ] || { echo "suite processes left: $left" >&2; exit 1; }
awk -v a="$started" -v b="$answered" -v c="$closed" -v d="$ended" 'BEGIN {
    printf "click answered in %.2f s while loading; ended %.2f s after the close\n", b - a, d - c }'
