#!/usr/bin/env bash
# Our code built with AddressSanitizer + UBSan and with ThreadSanitizer, each in a build
# folder of its own, and the tests that exercise it run there; any report fails the run.
#   ASan + UBSan: every test but the window's (test programs of the core's folders).
#   TSan: extraction (runs, pools, read-ahead), suite pool and spawner, watchdog, signals,
#         the suite's environment, the service, and the command-line tests.
# Only the targets these tests need are built. Build folders: $ASAN_BUILD_DIR, $TSAN_BUILD_DIR
# (default build-asan, build-tsan). SANITIZERS=asan or tsan runs one of the two.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
asan=${ASAN_BUILD_DIR:-$here/build-asan}
tsan=${TSAN_BUILD_DIR:-$here/build-tsan}
which=${SANITIZERS:-asan tsan}
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# Full debug information here: the suppressions name LibreOffice's header functions that are
# inlined into our code, and a sanitizer sees inlined frames only with it (with line tables
# alone, TSan reported the suite's type registry as races of ours).
configure() {  # folder sanitizers
    mkdir -p "$1"
    cmake -S "$here" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g -DNDEBUG" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g -DNDEBUG" \
        -DTESSALOOM_SANITIZE="$2" -DTESSALOOM_BUILD_BENCH=OFF -DTESSALOOM_BUILD_FUZZ=OFF \
        >"$1/configure.log" 2>&1 || { cat "$1/configure.log" >&2; return 1; }
}

# Runs ctest in a build folder; the reports written to its sanitizer-reports folder count as
# failures too (a report in a child process whose exit status no test looks at).
run_tests() {  # folder prefix-command... -- ctest arguments...
    local build=$1
    shift
    local prefix=()
    while [ "$1" != "--" ]; do
        prefix+=("$1")
        shift
    done
    shift
    local reports=$build/sanitizer-reports
    mkdir -p "$reports"
    find "$reports" -mindepth 1 -delete
    local status=0
    "${prefix[@]}" ctest --test-dir "$build" --output-on-failure -j2 --timeout 900 "$@" ||
        status=$?
    local found=0
    for f in "$reports"/*; do
        [ -e "$f" ] || continue
        if tracer_crash_only "$f"; then
            echo "== $f: LeakSanitizer's own tracer crashed (no finding; see tracer_crash_only)" >&2
            continue
        fi
        echo "== $f" >&2
        cat "$f" >&2
        found=1
    done
    if [ $found = 1 ]; then
        echo "Sanitizer reports were written (above)." >&2
        status=1
    fi
    return $status
}

# At exit LeakSanitizer stops every thread from a tracer of its own and scans their memory.
# In a process that has loaded LibreOffice's libraries at run time, that scan now and then
# reads an address near zero on a busy machine ("Tracer caught signal 11", in its
# ScanRangeForPointers; about one tool run in several hundred): the process ends with the
# sanitizers' status, but nothing was found in it. Such a report alone is set aside, and an
# ASan test that fails is run a second time, so a leak check that could not finish is made
# again; any other report still fails the run.
tracer_crash_only() {  # report
    grep -q '^Tracer caught signal' "$1" &&
        ! grep -v -E '^Tracer caught signal|LeakSanitizer has encountered a fatal error|==HINT: ' \
            "$1" | grep -q .
}

# ThreadSanitizer needs the program and its libraries below its shadow memory; with more
# than 28 bits of mmap randomisation it dies with "unexpected memory mapping". Turning
# randomisation off for our processes only (setarch -R) is enough; where that is not allowed
# (some containers), root lowers vm.mmap_rnd_bits for the run and puts it back after.
tsan_prefix=(env)
tsan_setup() {
    local bits
    bits=$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 28)
    if [ "$bits" -le 28 ]; then
        return 0
    fi
    if setarch "$(uname -m)" -R true 2>/dev/null; then
        tsan_prefix=(setarch "$(uname -m)" -R)
    elif [ "$(id -u)" -eq 0 ] && sysctl -qw vm.mmap_rnd_bits=28; then
        trap "sysctl -qw vm.mmap_rnd_bits=$bits" EXIT
    else
        echo "ThreadSanitizer cannot run: vm.mmap_rnd_bits is $bits (needs 28 or less)" >&2
        return 1
    fi
}

core_tests='^test_(common|extraction|sheets|filelist|results|service|cli)$'
status=0
started=$SECONDS
for s in $which; do
    case $s in
        asan)
            t0=$SECONDS
            configure "$asan" address,undefined
            cmake --build "$asan" -j"$(nproc)" --target tessaloom_resources test_common \
                test_extraction test_sheets test_filelist test_results test_service test_cli
            t1=$SECONDS
            # Not the window's signal test: the window is not built here.
            run_tests "$asan" env -- -L "$core_tests" --repeat until-pass:2 \
                -E '^(Signals/SignalLeftovers|SignalLeftoversPrivateFolder)\.' ||
                status=1
            echo "ASan+UBSan: build $((t1 - t0)) s, tests $((SECONDS - t1)) s"
            ;;
        tsan)
            t0=$SECONDS
            tsan_setup
            configure "$tsan" thread
            cmake --build "$tsan" -j"$(nproc)" --target tessaloom_resources test_extraction \
                test_sheets test_service test_cli
            t1=$SECONDS
            run_tests "$tsan" "${tsan_prefix[@]}" -- -L '^test_(extraction|service|cli)$' || status=1
            run_tests "$tsan" "${tsan_prefix[@]}" -- -L '^test_sheets$' -R \
                '^(RealPool|SuiteSpawner|Watchdog|ShortBoundAfter|SuiteGroups|SuiteEnvironment)\.' ||
                status=1
            echo "TSan: build $((t1 - t0)) s, tests $((SECONDS - t1)) s"
            ;;
        *)
            echo "SANITIZERS: unknown '$s' (asan, tsan)" >&2
            exit 2
            ;;
    esac
done
echo "Sanitizer runs took $((SECONDS - started)) s"
exit $status
