#!/usr/bin/env bash
# Builds everything (scripts/build.sh) and renders a short demo through the real VST3 bundle with
# the project's command-line host: four seconds of a saw chord in bursts at 48 kHz, the flanger's
# sweep synced to 120 bpm. Writes out/demo.wav (or the file given as the first argument).
set -euo pipefail
cd "$(dirname "$0")/.."

output="${1:-out/demo.wav}"

scripts/build.sh

build/host/kelvra-host \
    --plugin "build/KelvraFlanger_artefacts/Release/VST3/Thrisk Morvane Analog Flanger.vst3" \
    --signal chord --amplitude 0.35 --length 4 --rate 48000 --tempo 120 \
    --set sync=on --set speedSynced=1/2 --set lfo=3 --set width=90 \
    --set feedback=70 --set color=60 --set mix=50 \
    --output "$output"

echo "Demo render: $(realpath "$output")"
