#!/bin/sh
# Rebuilds the workbooks under tests/data/sheets from their flat sources (src/*.fods),
# using the suite's own converter in a throw-away profile.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
data="$here/tests/data/sheets"
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
soffice "-env:UserInstallation=file://$profile" --headless --norestore \
    --convert-to ods --outdir "$data" "$data"/src/book.fods "$data"/src/small.fods \
    "$data"/src/displayed.fods "$data"/src/deep.fods "$data"/src/spaces.fods \
    "$data"/src/mailto.fods "$data"/src/international.fods
soffice "-env:UserInstallation=file://$profile" --headless --norestore \
    --convert-to xlsx --outdir "$data" "$data"/src/book.fods "$data"/src/small.fods \
    "$data"/src/displayed.fods "$data"/src/cutoff.fods "$data"/src/deep.fods \
    "$data"/src/spaces.fods "$data"/src/mailto.fods "$data"/src/international.fods
# The password-protected workbooks, the one whose cell calls a document macro (needs
# python3-uno; also shows that the macro runs when macros are allowed), and the .xlsx
# whose sheet is cut off (made from cutoff.xlsx, which goes).
/usr/bin/python3 "$here/scripts/make-guarded-fixtures.py" "$data" --check-macro-runs
