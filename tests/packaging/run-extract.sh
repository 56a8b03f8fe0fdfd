#!/usr/bin/env bash
# The unpacked command-line tool, away from the build and source trees, reads workbooks with
# the real suite: the fixtures give their known addresses, and with the installed sample
# workbooks after them it gives what the built tool gives. No suite process is left behind.
# Usage: run-extract.sh OUT BUILT-BIN-DIR TEST-DATA-DIR
set -euo pipefail
out=$1 built=$2 data=$3
root=$out/root
fail() { echo "$*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
mkdir -p "$HOME"
cp "$data/sheets/small.ods" "$data/sheets/book.xlsx" "$work/"
cd "$work"

# Only the unpacked programs on the path; the tool is started the way a user would.
run() { env PATH="$root/usr/bin:/usr/bin:/bin" tessaloom-extract "$@"; }

samples=("$root"/usr/share/tessaloom/Samples/*)
[ "${#samples[@]}" -ge 3 ] || fail "no installed samples"
status=0
run small.ods book.xlsx "${samples[@]}" >got.txt 2>err.txt || status=$?
[ "$status" -eq 0 ] || fail "exit status $status: $(cat err.txt)"
# The fixtures come first, with their known addresses.
cat >want.txt <<'LIST'
Ann@Example.com
Last@Corner.example
d10@sparse.example
first@one.example
second@two.example
made@formula.example
Bob@Example.org
LIST
head -n "$(wc -l <want.txt)" got.txt >got-fixtures.txt
diff -u want.txt got-fixtures.txt || fail "the unpacked tool found other addresses"
[ "$(wc -l <got.txt)" -gt "$(wc -l <want.txt)" ] || fail "no addresses in the installed samples"
"$built/tessaloom-extract" small.ods book.xlsx "${samples[@]}" >built.txt ||
    fail "the built tool failed"
diff -u built.txt got.txt || fail "built and unpacked tools disagree"

# The samples folder with no --ext: every spreadsheet kind it holds (the shipped .xlsx too),
# in byte order of the names, as the files named one by one in that order give.
sample_dir=$root/usr/share/tessaloom/Samples
run "$sample_dir" >folder.txt 2>err.txt || fail "the samples folder: $(cat err.txt)"
mapfile -t in_order < <(find "$sample_dir" -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort)
(cd "$sample_dir" && run "${in_order[@]}") >named.txt || fail "the samples named one by one"
diff -u named.txt folder.txt || fail "the samples folder gives other addresses or another order"
# Nothing of the window's error report in what the tool says.
run missing.ods >/dev/null 2>err.txt && fail "a missing file was read"
grep -q '^tessaloom-extract: missing.ods: ' err.txt || fail "not a PATH: reason message: $(cat err.txt)"
! grep -q 'Form1\| at line ' err.txt || fail "the window's report leaks: $(cat err.txt)"
# The window program answers --help and --version without a display.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$root/usr/bin:/usr/bin:/bin" \
    tessaloom --help | grep -q '^Usage: tessaloom' || fail "tessaloom --help needs a display"

left=$(pgrep -f "soffice.bin.*$work/home" || true)
[ -z "$left" ] || fail "suite processes left: $left"
echo "extract ok: $(wc -l <got.txt) addresses"
