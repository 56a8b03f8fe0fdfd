# shellcheck shell=bash
# Shared by the cluster tests: the README's examples, a list of files to shard, and what
# one run over that list prints. Sourced; expects TOOL_DIR (tessaloom-extract's folder),
# README and DATA (tests/data) to be set.

set -u
. "$(dirname "${BASH_SOURCE[0]}")/../support/wait.sh"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

skip() {
    echo "SKIP: $*"
    exit 77
}

# The Nth (default first) indented block after the first README line that starts with $1,
# unindented: the example exactly as a reader copies it.
readme_block() {
    awk -v head="$1" -v want="${2:-1}" '
        !found { if (index($0, head) == 1) found = 1; next }
        /^    / {
            if (!inblock) { n++; inblock = 1; pending = 0 }
            if (n == want) { for (; pending > 0; pending--) print ""; print substr($0, 5) }
            next
        }
        /^$/ { if (inblock) pending++; next }
        { if (n >= want) exit; inblock = 0 }
    ' "$README"
}

# files.lst in the current folder: NUL-separated, $1 copies of the fixtures (one missing
# file among them), so that a shard takes a while and one of its files fails.
make_list() {
    local copies=$1 i
    mkdir -p sheets
    : > files.lst
    for i in $(seq 1 "$copies"); do
        cp "$DATA/sheets/small.ods" "sheets/small-$i.ods"
        cp "$DATA/sheets/book.xlsx" "sheets/book-$i.xlsx"
        cp "$DATA/sheets/places.ods" "sheets/places-$i.ods"
        printf '%s\0%s\0%s\0' "$PWD/sheets/small-$i.ods" "$PWD/sheets/book-$i.xlsx" \
            "$PWD/sheets/places-$i.ods" >> files.lst
    done
    printf '%s\0' "$PWD/sheets/gone.ods" >> files.lst
}

# Runs `tessaloom-extract --merge` and checks its status and that stderr names $2.
expect_refused() {
    local what=$1 named=$2
    shift 2
    local status=0
    tessaloom-extract --merge "$@" > refused.out 2> refused.err || status=$?
    [ "$status" -eq 5 ] || fail "$what: merge exit status $status, not 5: $(cat refused.err)"
    grep -q -- "$named" refused.err || fail "$what: stderr does not name '$named': $(cat refused.err)"
    [ ! -s refused.out ] || fail "$what: merge printed addresses of an incomplete set"
    echo "ok: $what refused: $(grep -- "$named" refused.err)"
}

# A home of the test's own (parallel and LibreOffice keep files there), with one
# LibreOffice per shard: the shards of a test run side by side on one machine.
own_home() {
    export HOME="$1/home"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
    export XDG_DATA_HOME="$HOME/.local/share" XDG_RUNTIME_DIR="$HOME/runtime"
    mkdir -p "$XDG_CONFIG_HOME/Brovantis" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    printf '[Tessaloom]\nSuites=1\n' > "$XDG_CONFIG_HOME/Brovantis/Brovantis.ini"
}

# What one run over files.lst prints (whole.csv, whole.err) and its status (whole.status).
one_run() {
    local status=0
    tessaloom-extract --null --files-from files.lst --format csv > whole.csv 2> whole.err ||
        status=$?
    echo "$status" > whole.status
    [ "$status" -eq 1 ] || fail "one run: exit status $status: $(cat whole.err)"
    grep -q '@' whole.csv || fail "one run found nothing"
}

# The README's merge gave exactly what one run gives, with the same reports and status.
expect_one_run() {
    local what=$1 status=$2 err=$3
    [ "$status" -eq "$(cat whole.status)" ] || fail "$what: merge exit status $status: $(cat "$err")"
    cmp -s addresses.csv whole.csv || fail "$what: merged addresses differ: $(diff whole.csv addresses.csv)"
    cmp -s "$err" whole.err || fail "$what: merge reports differ: $(diff whole.err "$err")"
    echo "ok: $what gives one run's $(($(wc -l < whole.csv) - 1)) addresses and its report"
}

# A free TCP port on the loopback.
free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# A flat workbook of $2 rows, each with an address of its own: one that takes LibreOffice
# a while to load, so that a shard reading it can be stopped in the middle.
big_sheet() {
    {
        echo '<?xml version="1.0" encoding="UTF-8"?>'
        echo '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"'
        echo ' xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"'
        echo ' xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"'
        echo ' office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
        echo '<office:body><office:spreadsheet><table:table table:name="Big">'
        awk -v rows="$2" 'BEGIN { for (i = 1; i <= rows; i++) printf "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>big%d@example.com</text:p></table:table-cell></table:table-row>\n", i }'
        echo '</table:table></office:spreadsheet></office:body></office:document>'
    } > "$1"
}
