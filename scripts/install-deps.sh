#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12 (run as root). With
# --package, only what making the Debian package needs (scripts/package.sh): no test tools,
# cluster engines, servers or daemons.
set -euo pipefail
PACKAGE_BUILD=(
    build-essential cmake pkg-config ninja-build
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libre2-dev libseccomp-dev libidn2-dev
    libreoffice-calc-nogui libreoffice-dev libreoffice-dev-common
    dpkg-dev file lintian
)
TESTS=(
    git clang libclang-rt-14-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    libreoffice-base-drivers
    xvfb xauth x11-utils xclip xdotool imagemagick fonts-liberation libx11-dev
    python3 python3-uno strace
    # systemd-socket-activate: the service started as the user units start it
    systemd
    desktop-file-utils libglib2.0-bin appstream librsvg2-bin man-db zsh fish
    # the cluster tests' engines (tests/cluster): parallel over ssh, Slurm, the image
    parallel openssh-server openssh-client rsync slurm-wlm munge podman runc debootstrap uidmap
)
PACKAGES=("${PACKAGE_BUILD[@]}")
if [ "${1:-}" != "--package" ]; then
    PACKAGES+=("${TESTS[@]}")
fi
missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
