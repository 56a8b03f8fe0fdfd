#!/usr/bin/env bash
# "Open with" as a file manager does it: the unpacked package's desktop entry is launched by
# GLib's launcher (gio launch, what GNOME's file managers go through) with two workbooks, one
# with a space in its name, and a folder, in a private X server with a fresh home. The
# launcher must accept the entry (its TryExec and Exec), hand the names over as %F, and the
# window must list the two workbooks and every workbook of the folder. The close box ends
# it, leaving no suite process behind.
# Usage: open-with.sh OUT CLOSE-WINDOW-TOOL SCREENSHOT-FOLDER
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
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

pid=""
ended() { ! kill -0 "$pid" 2>/dev/null; }
cleanup() {
    # The launcher does not wait for what it starts: the program is found by what it was given.
    [ -n "$pid" ] || pid=$(pgrep -f -- "$work/picked/first book.ods" | head -n 1 || true)
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid" 2>/dev/null || true
        wait_until ended || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

samples=$root/usr/share/tessaloom/Samples
in_folder=$(find "$samples" -maxdepth 1 -type f | wc -l)
[ "$in_folder" -ge 2 ] || fail "only $in_folder installed samples"
mkdir -p "$work/picked"
first=$(find "$samples" -maxdepth 1 -name '*.ods' | sort | head -n 1)
second=$(find "$samples" -maxdepth 1 -name '*.xlsx' | sort | head -n 1)
[ -n "$first" ] && [ -n "$second" ] || fail "no .ods and .xlsx among the installed samples"
cp "$first" "$work/picked/first book.ods"
cp "$second" "$work/picked/second.xlsx"
given=("$work/picked/first book.ods" "$work/picked/second.xlsx" "$samples")
want=$((2 + in_folder))

desktop=$(echo "$root"/usr/share/applications/*.desktop)
# The programs of the package first on the path, as once installed; gio finds TryExec and
# Exec there.
PATH="$root/usr/bin:/usr/bin:/bin" gio launch "$desktop" "${given[@]}" ||
    fail "gio launch refused the desktop entry"

wid=$(wait_until first_window '^Tessaloom$' || true)
[ -n "$wid" ] || fail "the window never came up"
pid=$(xdotool getwindowpid "$wid")
# The names reached the program as separate arguments, exactly as given.
mapfile -t argv < <(tr '\0' '\n' <"/proc/$pid/cmdline")
[ "${#argv[@]}" -eq $((1 + ${#given[@]})) ] || fail "started as: ${argv[*]}"
for i in "${!given[@]}"; do
    [ "${argv[i + 1]}" = "${given[i]}" ] || fail "argument $((i + 1)) is ${argv[i + 1]}, not ${given[i]}"
done

# Every name is listed: rows 14 pixels apart below the heading, each with text, and the one
# after the last empty.
shot=$shots/package-open-with.png
listed() {
    local rows=0 colours i
    import -window "$wid" "$shot" || return 1
    for i in $(seq 0 9); do
        colours=$(convert "$shot" -crop "300x8+12+$((29 + 14 * i))" -format '%k' info:)
        [ "$colours" -gt 2 ] || break
        rows=$((rows + 1))
    done
    echo "$rows" >"$work/rows"
    [ "$rows" -eq "$want" ]
}
wait_until listed || fail "$(cat "$work/rows" 2>/dev/null) entries listed, $want expected (see $shot)"

"$closer" "$wid"
wait_until ended || fail "the program did not end on close"
left=$(pgrep -f "tessaloom-pipe-$pid-" || true)
pid=""
[ -z "$left" ] || fail "suite processes left: $left"
echo "open with ok: $want entries listed"
