#!/usr/bin/env bash
# Makes the .deb from the built tree and unpacks it into OUT/root, for the checks that follow.
# Usage: build-package.sh CPACK BUILD-DIR OUT
set -euo pipefail
cpack=$1 build=$2 out=$3
rm -rf "$out"
mkdir -p "$out"
"$cpack" --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || {
    cat "$out/cpack.log" >&2
    exit 1
}
debs=("$out"/*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || { echo "expected one package in $out" >&2; exit 1; }
dpkg-deb -x "${debs[0]}" "$out/root"
echo "${debs[0]}"
