#!/usr/bin/env bash
# The sanitizer stages of the test run, each in its own lean build tree:
#   build-tsan/  the hand-over stress test under ThreadSanitizer (gcc), run by CTest;
#   build-fuzz/  the state restore fuzzer under AddressSanitizer and UndefinedBehaviorSanitizer
#                (clang-14), run for FUZZ_SECONDS (default 60) on a copy of fuzz/corpus.
# Exits non-zero on any race, test failure or fuzzer finding.
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kelvra-ccache}"
jobs="${JOBS:-$(nproc)}"
fuzz_seconds="${FUZZ_SECONDS:-60}"

echo "== ThreadSanitizer: hand-over stress test"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVRA_STRESS_ONLY=ON -DKELVRA_SANITIZER=thread \
    -DKELVRA_BUILD_HOST=OFF -DKELVRA_BUILD_BENCHMARKS=OFF
cmake --build build-tsan --target KelvraStressTests -j "$jobs"
ctest --test-dir build-tsan --output-on-failure

echo "== libFuzzer: state restore, ${fuzz_seconds} s"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVRA_BUILD_FUZZERS=ON \
    -DKELVRA_BUILD_TESTS=OFF -DKELVRA_BUILD_HOST=OFF -DKELVRA_BUILD_BENCHMARKS=OFF
cmake --build build-fuzz --target KelvraStateFuzzer -j "$jobs"

# The fuzzer adds what it finds to its corpus directory: give it a copy, keep fuzz/corpus as is.
run=build-fuzz/fuzz-run
rm -rf "$run"
mkdir -p "$run/corpus" "$run/findings"
cp fuzz/corpus/* "$run/corpus/"

if ! build-fuzz/fuzz/KelvraStateFuzzer "$run/corpus" -dict=fuzz/state.dict -max_total_time="$fuzz_seconds" \
    -max_len=4096 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$run/findings/" -print_final_stats=1 >"$run/log" 2>&1; then
    tail -n 100 "$run/log"
    echo "The fuzzer found a problem; the input is in $run/findings/" >&2
    exit 1
fi
if [ -n "$(ls -A "$run/findings")" ]; then
    tail -n 100 "$run/log"
    echo "The fuzzer left findings in $run/findings/" >&2
    exit 1
fi
tail -n 6 "$run/log"
