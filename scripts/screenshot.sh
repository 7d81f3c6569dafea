#!/usr/bin/env bash
# Builds everything (scripts/build.sh) and photographs the plug-in's editor as a host shows it:
# kelvra-host opens it in a window on a virtual X display and saves docs/editor.png (or the file
# given as the first argument). Needs xvfb-run (Debian's xvfb and xauth, see scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

output="${1:-docs/editor.png}"

scripts/build.sh

xvfb-run -a -s "-screen 0 1280x1024x24" build/host/kelvra-host \
    --plugin "build/KelvraFlanger_artefacts/Release/VST3/Thrisk Morvane Analog Flanger.vst3" \
    --screenshot "$output"

echo "Editor screenshot: $(realpath "$output")"
