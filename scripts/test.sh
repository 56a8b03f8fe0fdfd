#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh"
build=${BUILD_DIR:-$here/build}
ctest --test-dir "$build" --output-on-failure -j2 --timeout 900
# Once more as an ordinary user without a locale (real suite and window only).
bash "$here/scripts/test-as-user.sh" "$build"
# Under the sanitizers (address and undefined behaviour; threads).
bash "$here/scripts/test-sanitizers.sh"
