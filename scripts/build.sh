#!/usr/bin/env bash
# Configures and builds the plug-in, the tests, the host and the benchmarks (Release) in build/.
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kelvra-ccache}"
jobs="${JOBS:-$(nproc)}"

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
