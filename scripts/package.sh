#!/usr/bin/env bash
# Installs what making the package needs (not what the tests need), builds what the package
# ships (the programs, our reader inside LibreOffice, manual pages and completions; no tests
# or benchmarks, which are CI's) with Debian's hardening flags in a build folder of its own
# (./build-package or $BUILD_DIR), and makes the Debian package into $PACKAGE_DIR (default:
# <build>/package), then checks it with lintian. Install it with:
#   apt install ./build-package/package/tessaloom_*.deb
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build-package}
out=${PACKAGE_DIR:-$build/package}
bash "$here/scripts/install-deps.sh" --package
# Debian's hardening: stack protector, fortified functions, read-only relocations bound at
# start; its optimisation and debug levels are the package's, not the build folder's. CMake
# does not read CPPFLAGS, so the preprocessor's go with the compiler's.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cxxflags=$(dpkg-buildflags --get CXXFLAGS)
cflags=$(dpkg-buildflags --get CFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)
BUILD_DIR=$build bash "$here/scripts/build.sh" \
    -DTESSALOOM_BUILD_TESTS=OFF -DTESSALOOM_BUILD_BENCH=OFF -DTESSALOOM_BUILD_FUZZ=OFF \
    "-DCMAKE_CXX_FLAGS=$cppflags $cxxflags" "-DCMAKE_C_FLAGS=$cppflags $cflags" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-DNDEBUG -DCMAKE_C_FLAGS_RELWITHDEBINFO=-DNDEBUG \
    "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" "-DCMAKE_SHARED_LINKER_FLAGS=$ldflags" \
    "-DCMAKE_MODULE_LINKER_FLAGS=$ldflags"
rm -rf "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out"
deb=$(echo "$out"/*.deb)
lintian --fail-on error --display-info "$deb"
echo "$deb"
