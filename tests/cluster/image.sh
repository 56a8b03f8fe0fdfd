#!/bin/bash
# The container image: built with scripts/build-image.sh from the package of this build,
# on a base made from Debian's archive (no registry is reachable in CI); one shard runs in
# it, as an unprivileged user, and merges with the other into what one run gives.
#   image.sh TOOL_DIR README DATA BUILD_DIR SOURCE_DIR
set -u
export TOOL_DIR=$1 README=$2 DATA=$3 BUILD_DIR=$4 SOURCE_DIR=$5
. "$(dirname "$0")/common.sh"
command -v podman > /dev/null || skip "podman is not installed"
command -v debootstrap > /dev/null || skip "debootstrap is not installed"
[ "$(id -u)" -eq 0 ] || skip "the test builds with rootful podman"

WORK=$(mktemp -d /tmp/tessaloom-image-test.XXXXXX)
chmod 755 "$WORK"
IMAGE=localhost/tessaloom:test-$$
cleanup() {
    podman image rm -f "$IMAGE" > /dev/null 2>&1
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
own_home "$WORK"
export PATH="$TOOL_DIR:$PATH"
start=$(date +%s)

# The base, kept between runs as a cache: debootstrap takes minutes.
BASE_IMAGE=localhost/debian-bootstrap:12
if ! podman image exists "$BASE_IMAGE"; then
    root="$WORK/rootfs"
    debootstrap --variant=minbase bookworm "$root" "${DEBIAN_MIRROR:-http://deb.debian.org/debian}" \
        > "$WORK/debootstrap.log" 2>&1 || fail "debootstrap: $(tail -5 "$WORK/debootstrap.log")"
    tar -C "$root" -c . | podman import - "$BASE_IMAGE" > /dev/null || fail "podman import failed"
    rm -rf "$root"
fi
# Where podman's defaults do not fit the machine (a container inside a container: limits
# above our own hard limits, cgroups v1 and v2 mixed, which crun refuses), a configuration
# of the test's own: this machine's limits, and runc where it is installed.
if ! out=$(podman run --rm --network none "$BASE_IMAGE" true 2>&1); then
    {
        echo '[containers]'
        echo "default_ulimits = [\"nofile=$(ulimit -Sn):$(ulimit -Hn)\", \"nproc=4096:4096\"]"
        if command -v runc > /dev/null; then
            printf '[engine]\nruntime = "runc"\n'
        fi
    } > "$WORK/containers.conf"
    export CONTAINERS_CONF="$WORK/containers.conf"
    if ! again=$(podman run --rm --network none "$BASE_IMAGE" true 2>&1); then
        skip "podman cannot run a container here: $out; with this machine's limits and runc: $again"
    fi
    echo "note: podman runs here with $(tr '\n' ' ' < "$CONTAINERS_CONF")"
fi

cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$WORK/package" > "$WORK/cpack.log" 2>&1 ||
    fail "making the package: $(tail -5 "$WORK/cpack.log")"
deb=$(echo "$WORK"/package/tessaloom_*.deb)
IMAGE=$IMAGE BASE_IMAGE=$BASE_IMAGE bash "$SOURCE_DIR/scripts/build-image.sh" --debootstrap "$deb" \
    > "$WORK/build.log" 2>&1 || fail "building the image: $(tail -20 "$WORK/build.log")"
echo "ok: image built in $(($(date +%s) - start)) s"

podman run --rm "$IMAGE" --version | grep -q '^tessaloom-extract ' || fail "--version in the image"
uid=$(podman run --rm --entrypoint id "$IMAGE" -u)
[ "$uid" != 0 ] || fail "the image runs as root"

mkdir -p "$WORK/run" && cd "$WORK/run" || fail "no run folder"
make_list 2
one_run
# Shard 1 in the container, the list and the files at the same paths; shard 2 here.
status=0
podman run --rm --network none -v "$WORK/run:$WORK/run:ro" "$IMAGE" \
    --null --files-from "$WORK/run/files.lst" --format jsonl --shard 1/2 > shard-1.jsonl \
    2> shard-1.err || status=$?
[ "$status" -le 1 ] || fail "the shard in the container: exit status $status: $(cat shard-1.err)"
grep -q '"complete":true' shard-1.jsonl || fail "the container's shard is not complete: $(cat shard-1.err)"
tessaloom-extract --null --files-from files.lst --format jsonl --shard 2/2 > shard-2.jsonl 2> /dev/null
status=0
tessaloom-extract --merge --format csv shard-*.jsonl > addresses.csv 2> merge.err || status=$?
expect_one_run "a shard in the container" "$status" merge.err
echo "ok: image in $(($(date +%s) - start)) s"
