#!/usr/bin/env bash
# Builds (if needed) and runs every test: first the sanitizer stages (ThreadSanitizer stress
# test, bounded fuzzer run), then the unit and host tests of the Release build and the tests of
# the Windows build under Wine (CTest label "windows"), whose CTest summary ends the output.
set -euo pipefail
cd "$(dirname "$0")/.."

"$(dirname "$0")/sanitizer-tests.sh"
"$(dirname "$0")/build.sh"
"$(dirname "$0")/build-windows.sh"
ctest --test-dir build --output-on-failure -j "${JOBS:-$(nproc)}"
