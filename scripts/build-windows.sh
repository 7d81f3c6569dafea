#!/usr/bin/env bash
# Cross-builds the plug-in for 64-bit Windows (Release) in build-windows/ with Debian's mingw-w64
# and Debian's JUCE: the VST3 bundle, kelvra-host.exe, and a zip of the bundle to hand over. The
# image codecs come from scripts/build-windows-codecs.sh (a cache outside the clone). Installs
# nothing; scripts/setup.sh brings the packages. If anything fails, no bundle and no zip are left
# in build-windows/.
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kelvra-ccache}"
# juce_core.cpp uses __DATE__ and __TIME__: without this it would miss the cache on every build.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}time_macros"
jobs="${JOBS:-$(nproc)}"

build=build-windows
artefacts="$build/KelvraFlanger_artefacts/Release/VST3"
bundle="$artefacts/Thrisk Morvane Analog Flanger.vst3"
zip="$build/ThriskMorvaneAnalogFlanger-$(cat VERSION)-windows-x64-vst3.zip"

remove_unfinished() {
    local status=$?
    if [ "$status" -ne 0 ]; then
        rm -rf "$bundle" "$zip"
        echo "build-windows: the Windows build failed; no bundle or zip is left in $build/" >&2
    fi
    exit "$status"
}
trap remove_unfinished EXIT

for package_file in /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5/JUCEConfig.cmake:juce-modules-source \
    /usr/bin/x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix \
    /usr/bin/x86_64-w64-mingw32-windres:binutils-mingw-w64-x86-64 \
    /usr/x86_64-w64-mingw32/lib/libz.a:libz-mingw-w64-dev; do
    if [ ! -e "${package_file%%:*}" ]; then
        echo "build-windows: error: ${package_file%%:*} is missing: install the Debian package" \
            "${package_file##*:} (scripts/setup.sh installs everything)" >&2
        exit 1
    fi
done

codecs="$(scripts/build-windows-codecs.sh)"

echo "== Windows bundle: configuring $build/"
cmake -S . -B "$build" --toolchain cmake/MingwW64Toolchain.cmake -DCMAKE_BUILD_TYPE=Release \
    -DKELVRA_WINDOWS_CODECS="$codecs" \
    -DKELVRA_BUILD_TESTS=OFF -DKELVRA_BUILD_BENCHMARKS=OFF
echo "== Windows bundle: building"
cmake --build "$build" -j "$jobs"

[ -f "$bundle/Contents/x86_64-win/Thrisk Morvane Analog Flanger.vst3" ] && [ -f "$zip" ] || {
    echo "build-windows: error: the build did not produce the bundle and its zip" >&2
    exit 1
}
echo "Windows bundle: $(realpath "$bundle")"
echo "  its module:    $(realpath "$bundle/Contents/x86_64-win/Thrisk Morvane Analog Flanger.vst3")"
echo "Windows host:   $(realpath "$build/host/kelvra-host.exe")"
echo "Zip to hand over: $(realpath "$zip")"
