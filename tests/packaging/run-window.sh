#!/usr/bin/env bash
# The unpacked window, started by its menu entry's Exec line in a private X server with a
# fresh home: it comes up under the entry's window class, "Load Sample/Example Files" adds
# the installed sample workbooks, and "Yes" opens the installed sample folder (through
# xdg-open, here a stand-in that notes what it was asked to open). The close box ends it,
# leaving no suite process behind.
# Usage: run-window.sh OUT CLOSE-WINDOW-TOOL SCREENSHOT-FOLDER
set -euo pipefail

if [ "${1:-}" != --inside ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside "$@"
fi
shift
out=$1 closer=$2 shots=$3
root=$out/root
fail() { echo "$*" >&2; exit 1; }
. "$(dirname "$0")/../support/wait.sh"
wait_for_display || exit 1
mkdir -p "$shots"
work=$(mktemp -d)
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
export XDG_DATA_HOME=$work/home/.local/share XDG_RUNTIME_DIR=$work/home/run
export QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_RUNTIME_DIR" "$work/stand-ins" && chmod 700 "$XDG_RUNTIME_DIR"
cat >"$work/stand-ins/xdg-open" <<STANDIN
#!/bin/sh
printf '%s\n' "\$*" >>"$work/opened"
STANDIN
chmod +x "$work/stand-ins/xdg-open"

pid=""
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

desktop=$(echo "$root"/usr/share/applications/*.desktop)
exec_line=$(sed -n 's/^Exec=//p' "$desktop" | sed 's/ %[fFuU]//g')
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
# The programs of the package first on the path, as once installed.
# shellcheck disable=SC2086
PATH="$work/stand-ins:$root/usr/bin:/usr/bin:/bin" $exec_line &
pid=$!

wid=$(wait_until first_window '^Tessaloom$' || true)
[ -n "$wid" ] || fail "the window never came up"
grep -q "\"$wm_class\"" <<<"$(xprop -id "$wid" WM_CLASS)" ||
    fail "window class $(xprop -id "$wid" WM_CLASS) is not StartupWMClass=$wm_class"
sleep 1

# "Load Sample/Example Files", then "Yes" to opening the sample folder.
xdotool mousemove --window "$wid" 400 229 click 1
box=$(wait_until other_window '^Tessaloom$' "$wid" || true)
[ -n "$box" ] || fail "no question after Load Sample/Example Files"
xdotool windowfocus --sync "$box"
xdotool key y
wait_until test -s "$work/opened" || fail "the sample folder was not opened"
opened=$(head -n 1 "$work/opened")
opened=${opened#file://}
[ "$opened" = "$root/usr/share/tessaloom/Samples/" ] ||
    fail "opened $opened instead of the installed sample folder"

# Every installed sample is listed: rows 14 pixels apart below the heading, each with text.
sleep 1
shot=$shots/package-samples.png
import -window "$wid" "$shot"
want=$(find "$root/usr/share/tessaloom/Samples" -maxdepth 1 -type f | wc -l)
[ "$want" -ge 3 ] || fail "only $want installed samples"
rows=0
for i in $(seq 0 9); do
    colours=$(convert "$shot" -crop "300x8+12+$((29 + 14 * i))" -format '%k' info:)
    [ "$colours" -gt 2 ] || break
    rows=$((rows + 1))
done
[ "$rows" -eq "$want" ] || fail "$rows entries listed, $want samples installed (see $shot)"

"$closer" "$wid"
ended() { ! kill -0 "$pid" 2>/dev/null; }
wait_until ended || fail "the program did not end on close"
status=0
wait "$pid" || status=$?
left=$(pgrep -f "tessaloom-pipe-$pid-" || true)
pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
[ -z "$left" ] || fail "suite processes left: $left"
echo "window ok: $rows samples listed, opened $opened"
