#!/usr/bin/env bash
# Installs what is missing, builds what the package ships (the programs, our reader inside
# LibreOffice, manual pages and completions; no tests or benchmarks, which are CI's) in a
# build folder of its own (./build-package or $BUILD_DIR), and makes the Debian package into
# $PACKAGE_DIR (default: <build>/package), then checks it with lintian. Install it with:
#   apt install ./build-package/package/tessaloom_*.deb
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build-package}
out=${PACKAGE_DIR:-$build/package}
bash "$here/scripts/install-deps.sh"
BUILD_DIR=$build bash "$here/scripts/build.sh" \
    -DTESSALOOM_BUILD_TESTS=OFF -DTESSALOOM_BUILD_BENCH=OFF -DTESSALOOM_BUILD_FUZZ=OFF
rm -rf "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out"
deb=$(echo "$out"/*.deb)
lintian --fail-on error --display-info "$deb"
echo "$deb"
