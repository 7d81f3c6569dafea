#!/usr/bin/env bash
# Builds the image-codec libraries that Debian's JUCE links instead of its own bundled copies
# (libpng, libjpeg-turbo) for 64-bit Windows, from Debian's own source packages, with the project's
# mingw-w64 toolchain: static libraries and headers in a prefix outside the clone, kept as a cache
# and rebuilt only when missing. Debian ships no mingw build of either library.
#
# The cache is KELVRA_CODEC_CACHE (default ~/.cache/kelvra-windows-codecs). The prefix is printed
# on standard output, progress on standard error. A prefix appears there only once it is complete.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir="$(pwd)"

cache="${KELVRA_CODEC_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kelvra-windows-codecs}"
# Bump the recipe when the way the libraries are built changes, so that old caches are not used.
recipe=1
prefix="$cache/mingw-w64-x86_64-r$recipe"
jobs="${JOBS:-$(nproc)}"
mingw_root=/usr/x86_64-w64-mingw32

fail() {
    echo "build-windows-codecs: error: $*" >&2
    exit 1
}

if [ -f "$prefix/complete" ]; then
    echo "$prefix"
    exit 0
fi

command -v x86_64-w64-mingw32-gcc-posix >/dev/null ||
    fail "the mingw-w64 cross compiler is missing: install g++-mingw-w64-x86-64-posix (scripts/setup.sh does)"
[ -f "$mingw_root/lib/libz.a" ] ||
    fail "zlib for mingw-w64 is missing: install libz-mingw-w64-dev (scripts/setup.sh does)"
command -v dpkg-source >/dev/null ||
    fail "dpkg-source is missing, which unpacks Debian's source packages: install dpkg-dev (scripts/setup.sh does)"

mkdir -p "$cache"
work="$(mktemp -d "$cache/work.XXXXXX")"
trap 'rm -rf "$work"' EXIT
staging="$work/prefix"
cd "$work"

echo "== Windows image codecs: fetching Debian's source packages libpng1.6 and libjpeg-turbo" >&2
if ! apt-get source libpng1.6 libjpeg-turbo >"$work/source.log" 2>&1; then
    tail -n 20 "$work/source.log" >&2
    fail "could not fetch the source packages libpng1.6 and libjpeg-turbo: apt needs Debian's source" \
        "archive in its lists (a deb-src entry, which scripts/setup.sh adds before apt-get update)"
fi

# Runs one step of a library's build with its output in a log, shown only when the step fails.
build_step() {
    local library="$1" log="$work/$1.log"
    shift
    if ! "$@" >>"$log" 2>&1; then
        tail -n 40 "$log" >&2
        fail "building $library for Windows failed (the end of its log is above); check that" \
            "g++-mingw-w64-x86-64-posix, binutils-mingw-w64-x86-64 and libz-mingw-w64-dev are installed"
    fi
}

toolchain=(--toolchain "$source_dir/cmake/MingwW64Toolchain.cmake" -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX="$staging")

echo "== Windows image codecs: libjpeg-turbo" >&2
build_step libjpeg-turbo cmake -S libjpeg-turbo-*/ -B jpeg-build "${toolchain[@]}" \
    -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
build_step libjpeg-turbo cmake --build jpeg-build -j "$jobs"
build_step libjpeg-turbo cmake --install jpeg-build

# JUCE's JPEG code defines JPEG_INTERNALS and so includes jpegint.h, which is not installed.
cp libjpeg-turbo-*/jpegint.h "$staging/include/"
# JUCE puts jpeglib inside a namespace of its own and then needs jconfig.h's `boolean` typedef in
# there; the Windows jconfig.h skips it once <rpcndr.h> (from <windows.h>) has been read.
sed -i '/^#ifndef __RPCNDR_H__/,/^#endif/{/^#ifndef __RPCNDR_H__/d;/^#endif/d}' "$staging/include/jconfig.h"
grep -q '^typedef unsigned char boolean;' "$staging/include/jconfig.h" && ! grep -q RPCNDR "$staging/include/jconfig.h" ||
    fail "libjpeg-turbo's jconfig.h does not have the expected form; cannot declare boolean unconditionally"

echo "== Windows image codecs: libpng" >&2
build_step libpng cmake -S libpng1.6-*/ -B png-build "${toolchain[@]}" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_LIBRARY="$mingw_root/lib/libz.a" -DZLIB_INCLUDE_DIR="$mingw_root/include"
build_step libpng cmake --build png-build -j "$jobs"
build_step libpng cmake --install png-build

for library in libpng16.a libjpeg.a; do
    [ -f "$staging/lib/$library" ] || fail "the codec build did not produce $library"
done

ls -d libpng1.6-*/ libjpeg-turbo-*/ | tr -d / >"$staging/sources"
touch "$staging/complete"
rm -rf "$prefix"
mv "$staging" "$prefix"
echo "$prefix"
