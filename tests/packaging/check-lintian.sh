#!/usr/bin/env bash
# Debian's package checker finds no error and no warning in the package.
# Usage: check-lintian.sh OUT
set -euo pipefail
deb=$(echo "$1"/*.deb)
lintian --fail-on error,warning --display-info "$deb"
echo "lintian ok"
