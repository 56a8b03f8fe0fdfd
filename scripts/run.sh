#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh"
build=${BUILD_DIR:-$here/build}
if [ -x "$build/bin/tessaloom" ]; then
    exec "$build/bin/tessaloom" "$@"
fi
exec "$build/bin/tessaloom-extract" "$@"
