#!/usr/bin/env bash
# Builds the scanner fuzzer with clang in a tree of its own and runs it for a bounded time.
# Usage: run_fuzz.sh SOURCE_DIR WORK_DIR [SECONDS]
set -euo pipefail
src=$1
work=$2
mkdir -p "$work"
seconds=${3:-60}
here=$src/tests/extraction/fuzz

cxx=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$cxx" ]; then
    echo "clang++ not found (install clang and libclang-rt-14-dev)" >&2
    exit 1
fi

cmake -S "$here" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER="$cxx" -DTESSALOOM_SOURCE_DIR="$src" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" >&2; exit 1; }
cmake --build "$work/build" -j2 >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }

# The corpus grows under the build dir; the checked-in seeds stay as they are.
mkdir -p "$work/corpus" "$work/artifacts"
cp -n "$here"/seeds/* "$work/corpus/" 2>/dev/null || true
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
"$work/build/fuzz_extract_emails" "$work/corpus" \
    -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=65536 -dict="$here/scanner.dict" \
    -artifact_prefix="$work/artifacts/" -print_final_stats=1
