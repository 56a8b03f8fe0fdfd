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

left=$(pgrep -f "soffice.bin.*$work/home" || true)
[ -z "$left" ] || fail "suite processes left: $left"
echo "extract ok: $(wc -l <got.txt) addresses"
