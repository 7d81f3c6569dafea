#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the project needs, for the
# Linux bundle and for the cross-built Windows bundle (mingw-w64, Wine), and adds Debian's source
# archive to apt's lists: the Windows build compiles libpng and libjpeg-turbo from Debian's source
# packages, because Debian ships no mingw build of either.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache git
    juce-modules-source
    libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
    libasound2-dev libcurl4-openssl-dev libpng-dev libjpeg-dev zlib1g-dev
    libgtest-dev libbenchmark-dev
    clang-14 libclang-rt-14-dev
    xvfb xauth
    fonts-dejavu-core fonts-dejavu-extra
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
    wine wine64
    dpkg-dev zip unzip
)

# Where `apt-get source` finds bookworm's source packages.
source_list=/etc/apt/sources.list.d/kelvra-deb-src.sources

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

export DEBIAN_FRONTEND=noninteractive
if [ ! -f "$source_list" ]; then
    printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" "Suites: bookworm bookworm-updates" \
        "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
        as_root tee "$source_list" >/dev/null
fi
as_root apt-get update
as_root apt-get install -y --no-install-recommends "${packages[@]}"
