#!/usr/bin/env bash
# Fills the file list of the real window three ways, as a person would: files and a folder
# dragged from another program, "Load Sample/Example Files" (answering No), and "Add All LO
# Calc Files In Folder". After each, the list must show the expected number of entries
# (screenshots drop.png, samples.png, scan.png). The close box then ends the program.
# Usage: fill-list.sh BIN-DIR DRAG-SOURCE CLOSE-WINDOW-TOOL OUTPUT-FOLDER
set -euo pipefail

if [ "${1:-}" != --inside ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside "$@"
fi
shift
bin=$1 source=$2 closer=$3 outdir=$4
. "$(dirname "$0")/../../support/wait.sh"
wait_for_display || exit 1
mkdir -p "$outdir"
work=$(mktemp -d)
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/home/run
export QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

tree=$work/tree
mkdir -p "$tree/one/deep" "$tree/two"
touch "$tree/loose.txt" "$tree/one/a.ods" "$tree/one/~lock.ods" "$tree/one/deep/b.xlsx" \
    "$tree/two/c.ods"

pid="" spid=""
cleanup() {
    [ -n "$spid" ] && kill "$spid" 2>/dev/null || true
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Entries in the list: rows 14 pixels apart below the heading; a row with text has more
# colours than the white background.
rows_shown() {
    local shot=$1 n=0
    for i in $(seq 0 9); do
        colours=$(convert "$shot" -crop "300x8+12+$((29 + 14 * i))" -format '%k' info:)
        [ "$colours" -gt 2 ] || break
        n=$((n + 1))
    done
    echo "$n"
}
expect_rows() {
    local shot=$outdir/$1 want=$2
    import -window "$wid" "$shot"
    got=$(rows_shown "$shot")
    [ "$got" -eq "$want" ] || { echo "$1: $got entries shown, expected $want" >&2; exit 1; }
}
other_box() {
    xdotool search --onlyvisible --name "$1" | grep -vx "$wid" | head -n 1 || true
}
wait_box() {
    local w=""
    for _ in $(seq 1 60); do
        w=$(other_box "$1")
        [ -n "$w" ] && break
        sleep 0.5
    done
    [ -n "$w" ] || { echo "no window named $1" >&2; exit 1; }
    echo "$w"
}

"$bin/tessaloom" &
pid=$!
wid=$(timeout 180 xdotool search --sync --onlyvisible --name '^Tessaloom$' | head -n 1)
[ -n "$wid" ] || { echo "the window never came up" >&2; exit 1; }
sleep 1
eval "$(xdotool getwindowgeometry --shell "$wid")"

# 1. Drop a file, a folder and a file from another program: 1 + 2 (no "~" file) + 1.
"$source" "$tree/loose.txt" "$tree/one" "$tree/two/c.ods" >"$work/drag.log" 2>&1 &
spid=$!
timeout 30 xdotool search --sync --onlyvisible --name '^drag-source$' >/dev/null
sleep 1
xdotool mousemove 760 110 mousedown 1
for i in $(seq 1 20); do
    xdotool mousemove $((760 - i * 25)) $((110 + i * 2))
    sleep 0.05
done
xdotool mousemove $((X + 200)) $((Y + 60))
sleep 0.3
xdotool mousemove $((X + 210)) $((Y + 70))
sleep 0.3
xdotool mouseup 1
for _ in $(seq 1 20); do
    grep -q "drop action" "$work/drag.log" && break
    sleep 0.5
done
grep -q "drop action 1" "$work/drag.log" || { echo "the drop was not taken as a copy" >&2; exit 1; }
sleep 1
expect_rows drop.png 4

# 2. The four sample workbooks, answering No to the question.
xdotool mousemove --window "$wid" 400 229 click 1
box=$(wait_box '^Tessaloom$')
xdotool windowfocus --sync "$box"
xdotool key Escape
sleep 1
[ -z "$(other_box '^Tessaloom$')" ] || { echo "the question stayed open" >&2; exit 1; }
expect_rows samples.png 8

# 3. Folder scan for "ods" in the tree: one/a.ods and two/c.ods.
xdotool mousemove --window "$wid" 400 196 click 1
box=$(wait_box '^Tessaloom$')
xdotool windowfocus --sync "$box"
xdotool key ctrl+a
xdotool type ods
xdotool key Return
browser=$(wait_box 'Please select folder')
xdotool windowfocus --sync "$browser"
xdotool type --delay 20 "$tree"
sleep 0.5
xdotool key Return
sleep 1
if [ -n "$(other_box 'Please select folder')" ]; then
    xdotool key Return
fi
for _ in $(seq 1 20); do
    [ -z "$(other_box 'Please select folder')" ] && break
    sleep 0.5
done
sleep 1
expect_rows scan.png 10

"$closer" "$wid"
timeout 60 tail --pid="$pid" -f /dev/null || { echo "the program did not end on close" >&2; exit 1; }
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || { echo "the program ended with status $status" >&2; exit 1; }
