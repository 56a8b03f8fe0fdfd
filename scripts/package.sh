#!/usr/bin/env bash
# Installs what is missing, builds, and makes the Debian package from the build
# (./build or $BUILD_DIR) into $PACKAGE_DIR (default: <build>/package), then checks it with
# lintian. Install it with:  apt install ./build/package/tessaloom_*.deb
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
out=${PACKAGE_DIR:-$build/package}
bash "$here/scripts/install-deps.sh"
BUILD_DIR=$build bash "$here/scripts/build.sh"
rm -rf "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out"
deb=$(echo "$out"/*.deb)
lintian --fail-on error --display-info "$deb"
echo "$deb"
