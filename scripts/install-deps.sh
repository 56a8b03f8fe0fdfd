#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12 (run as root).
set -euo pipefail
PACKAGES=(
    build-essential cmake pkg-config ninja-build git
    clang libclang-rt-14-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libre2-dev libseccomp-dev libidn2-dev
    libreoffice-calc-nogui libreoffice-base-drivers libreoffice-dev libreoffice-dev-common
    xvfb xauth x11-utils xclip xdotool imagemagick fonts-liberation libx11-dev
    python3 python3-uno strace
    dpkg-dev lintian desktop-file-utils appstream librsvg2-bin man-db zsh fish
    # the cluster tests' engines (tests/cluster): parallel over ssh, Slurm, the image
    parallel openssh-server openssh-client rsync slurm-wlm munge podman runc debootstrap uidmap
)
missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
