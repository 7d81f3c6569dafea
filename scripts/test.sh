#!/usr/bin/env bash
# Builds (if needed) and runs every test: the unit and host tests of the Release build.
set -euo pipefail
cd "$(dirname "$0")/.."

"$(dirname "$0")/build.sh"
ctest --test-dir build --output-on-failure -j "${JOBS:-$(nproc)}"
