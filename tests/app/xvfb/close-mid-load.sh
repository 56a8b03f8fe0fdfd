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
. "$here/../../support/wait.sh"
wait_for_display || exit 1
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
wid=$(wait_until first_window '^Tessaloom$' || true)
[ -n "$wid" ] || { echo "the window never came up" >&2; exit 1; }

# The add-files dialog: type the folder, then the file.
add_file() {
    xdotool mousemove --window "$wid" 136 196 click 1
    local dialog
    dialog=$(wait_until first_window '^Add File' || true)
    [ -n "$dialog" ] || { echo "the add-files dialog never came up" >&2; exit 1; }
    xdotool windowfocus --sync "$dialog"
    xdotool type --delay 20 "$work/"
    xdotool key Return
    sleep 1
    xdotool type --delay 20 '"slow.ods"'
    xdotool key Return
    wait_until gone '^Add File' ||
        { echo "the add-files dialog did not close" >&2; exit 1; }
}
add_file

# Clock ticks of CPU time our suites have used so far (user and system: fields 14 and 15 of
# /proc/PID/stat, counted after the command name, which ends with ") ").
suite_ticks() {
    local s stat total=0
    for s in $(pgrep -f "tessaloom-pipe-$pid-" || true); do
        stat=$(cat "/proc/$s/stat" 2>/dev/null) || continue
        # shellcheck disable=SC2086  # the fields, one word each
        set -- ${stat##*") "}
        total=$((total + ${12} + ${13}))
    done
    echo "$total"
}
second=$(getconf CLK_TCK)
# The suites have worked a whole second of CPU time since mark: more than idle ones ever do
# while a test waits, so they are loading.
working_since() {  # mark
    [ "$(suite_ticks)" -ge $(($1 + second)) ]
}
mark=$(suite_ticks)
xdotool mousemove --window "$wid" 268 262 click 1   # Start Extracting
wait_until working_since "$mark" || { echo "the suite is not loading" >&2; exit 1; }

# A click while the suite loads: the dialog comes up, and goes again with Escape.
started=$(date +%s.%N)
xdotool mousemove --window "$wid" 136 196 click 1
dialog=$(wait_until first_window '^Add File' || true)
[ -n "$dialog" ] || { echo "the window did not answer a click while the suite loaded" >&2; exit 1; }
answered=$(date +%s.%N)
# The dialog holds the run still; the load goes on beside it. Were the window to answer only
# once the load was over, the suites would be idle now, the run's readers having filled what
# they may hold.
mark=$(suite_ticks)
wait_until working_since "$mark" ||
    { echo "the window answered the click only once the suite had loaded the workbook" >&2; exit 1; }
xdotool windowfocus --sync "$dialog" key Escape
wait_until gone '^Add File' || true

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
