#!/bin/sh
# Rebuilds the workbooks under tests/data/sheets from their flat sources (src/*.fods),
# using the suite's own converter in a throw-away profile.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
data="$here/tests/data/sheets"
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
for fmt in ods xlsx; do
    soffice "-env:UserInstallation=file://$profile" --headless --norestore \
        --convert-to "$fmt" --outdir "$data" "$data"/src/*.fods
done
