#!/usr/bin/env bash
# The unpacked command-line tool, away from the build and source trees, reads workbooks with
# the real suite: the fixtures give their known addresses, and the installed sample workbooks
# give what the built tool gives for them. No suite process is left behind.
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

status=0
run small.ods book.xlsx >got.txt 2>err.txt || status=$?
[ "$status" -eq 0 ] || fail "exit status $status: $(cat err.txt)"
cat >want.txt <<'LIST'
Ann@Example.com
Last@Corner.example
d10@sparse.example
first@one.example
second@two.example
made@formula.example
Bob@Example.org
LIST
diff -u want.txt got.txt || fail "the unpacked tool found other addresses"

samples=("$root"/usr/share/tessaloom/Samples/*)
[ "${#samples[@]}" -ge 3 ] || fail "no installed samples"
run "${samples[@]}" >installed.txt || fail "the unpacked tool failed on the installed samples"
"$built/tessaloom-extract" "${samples[@]}" >built.txt || fail "the built tool failed"
[ -s installed.txt ] || fail "no addresses in the samples"
diff -u built.txt installed.txt || fail "built and unpacked tools disagree on the samples"

left=$(pgrep -f "soffice.bin.*$work/home" || true)
[ -z "$left" ] || fail "suite processes left: $left"
echo "extract ok: $(wc -l <installed.txt) addresses in the samples"
