#!/usr/bin/env bash
# Builds the container image of tessaloom-extract (Containerfile) with podman.
#   scripts/build-image.sh [--debootstrap] [PACKAGE.deb]
# PACKAGE.deb: our package (default: made with scripts/package.sh). The base image is the
# usual debian:12 from its registry; --debootstrap makes it instead from Debian's archive
# (for machines that reach an apt mirror but no registry), once, as $BASE_IMAGE.
# IMAGE names the result (default localhost/tessaloom:latest); PODMAN_OPTS go to every
# podman call (e.g. --storage-driver vfs). Prints the image name.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
image=${IMAGE:-localhost/tessaloom:latest}
base=docker.io/library/debian:12
bootstrap=0
if [ "${1:-}" = --debootstrap ]; then
    bootstrap=1
    shift
fi
read -r -a podman_opts <<< "${PODMAN_OPTS:-}"
pm() { podman "${podman_opts[@]}" "$@"; }

deb=${1:-}
if [ -z "$deb" ]; then
    deb=$(bash "$here/scripts/package.sh" | tail -n 1)
fi
[ -f "$deb" ] || { echo "build-image.sh: $deb: no such package" >&2; exit 2; }

if [ "$bootstrap" = 1 ]; then
    base=${BASE_IMAGE:-localhost/debian-bootstrap:12}
    if ! pm image exists "$base"; then
        root=$(mktemp -d /tmp/tessaloom-rootfs.XXXXXX)
        trap 'rm -rf "$root"' EXIT
        debootstrap --variant=minbase bookworm "$root" "${DEBIAN_MIRROR:-http://deb.debian.org/debian}" >&2
        tar -C "$root" -c . | pm import - "$base" >&2
        rm -rf "$root"
        trap - EXIT
    fi
fi

context=$(mktemp -d /tmp/tessaloom-image.XXXXXX)
trap 'rm -rf "$context"' EXIT
cp "$here/Containerfile" "$context/"
cp "$deb" "$context/"
pm build --network host --build-arg "BASE=$base" -t "$image" -f "$context/Containerfile" "$context" >&2
echo "$image"
