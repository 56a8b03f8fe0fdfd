#!/usr/bin/env bash
# Runs the tests that drive the real LibreOffice, and the window under Xvfb, once more as an
# ordinary user with no locale (LANG and LC_* unset), as cron, ssh host cmd or a container
# would start the programs. Our own runs are as root in a UTF-8 shell, which hides faults of
# file names, permissions and shared /tmp.
#
# Needs root (it creates the user). The user gets:
#   - traverse (o+x) on every parent folder of the source and build trees that lacks it
#     (a clone under /root is the usual case), restored on exit;
#   - read (o+rX) on the source and build trees;
#   - a test home of its own in place of the build's (the root run's is put back on exit),
#     and the screenshot folder for the time of the run.
# Usage: test-as-user.sh [BUILD-DIR]   (TESSALOOM_TEST_USER, TESSALOOM_USER_TESTS override)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-${BUILD_DIR:-$here/build}}" && pwd)
user=${TESSALOOM_TEST_USER:-tessaloom-test}
tests=${TESSALOOM_USER_TESTS:-'(^|/)(RealSuite|RealSuiteSafety|RealRun|RealPool|InSuiteReading|BrokenSuite|StartupProblem|CliFiles|AwkwardNames|Namespaces|SuitePipe|StalePipeFolder|HeldBy|UnixSocketTable|SingleInstanceName|CliNeighbourFiles|CliHeldFile|StagedFile|ControlNames|OwnFolder|RefusedWay|UsualFolder|LinkedProfileSlot|FreshProfiles|UnwritableFolder|CliStartupFolder|CliService|ServicePlace|WindowUnderXvfb\.AddExtractAndClose)'}

if [ "$(id -u)" != 0 ]; then
    echo "test-as-user.sh: skipped (needs root to create the user $user)"
    exit 0
fi
if ! id "$user" >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
        --user-group "$user"
fi

restore=()
# Every parent folder lacking traverse for others gets it, remembered for restoring.
open_parents() {
    local dir=$1
    while [ "$dir" != / ]; do
        dir=$(dirname "$dir")
        local mode
        mode=$(stat -c %a "$dir")
        if ! su -s /bin/sh "$user" -c "test -x '$dir'" 2>/dev/null; then
            restore+=("$mode $dir")
            chmod o+x "$dir"
        fi
    done
}

home=$build/test-home
saved_home=$build/test-home.root
shots=$build/screenshots
cleanup() {
    rm -rf "$home"
    if [ -d "$saved_home" ]; then
        mv "$saved_home" "$home"
    fi
    [ -d "$shots" ] && chown -R root:root "$shots"
    [ -d "$build/Testing" ] && chown -R root:root "$build/Testing"
    local entry
    for entry in "${restore[@]}"; do
        chmod "${entry%% *}" "${entry#* }"
    done
}
trap cleanup EXIT

open_parents "$here/."
open_parents "$build/."
chmod -R o+rX "$here" "$build" 2>/dev/null || true
if [ -d "$home" ]; then
    mv "$home" "$saved_home"
fi
install -d -o "$user" -g "$user" -m 0700 "$home"
mkdir -p "$shots" "$build/Testing/Temporary"
chown -R "$user" "$shots" "$build/Testing"

# The test lists are made (as root, where the build may be written) before the user runs them.
ctest --test-dir "$build" -N >/dev/null

started=$(date +%s)
status=0
# The same selection ctest ran as root, without any locale.
su -s /bin/sh "$user" -c "cd '$build' && exec env -u LANG -u LANGUAGE -u LC_ALL -u LC_CTYPE \
    -u LC_MESSAGES ctest --test-dir '$build' --output-on-failure -j1 --timeout 900 \
    -R '$tests'" || status=$?
echo "test-as-user.sh: as $user without a locale: $(( $(date +%s) - started )) s"
# Nothing of ours may stay in /tmp: neither pipe sockets nor the suites' pipe folders.
left=$(find /tmp /var/tmp -maxdepth 1 -user "$user" \( -name 'OSL_PIPE_*' -o -name 'tsl-*' \) \
    2>/dev/null || true)
if [ -n "$left" ]; then
    echo "test-as-user.sh: left in /tmp by $user:" $left
    status=1
fi
exit $status
