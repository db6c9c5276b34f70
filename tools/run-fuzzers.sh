#!/usr/bin/env bash
# Runs every libFuzzer target built in BUILD_DIR/fuzzers for SECONDS each, from an empty corpus.
set -euo pipefail
build=${1:?build dir}
secs=${2:-20}
shopt -s nullglob
found=0
for f in "$build"/fuzzers/fuzz_*; do
    [[ -x "$f" ]] || continue
    found=1
    corpus=$(mktemp -d)
    echo "fuzzing $(basename "$f") for ${secs}s"
    # A crashing input lands next to the fuzzer (not in the source tree) for replaying.
    "$f" -max_total_time="$secs" -print_final_stats=1 -artifact_prefix="$build/fuzzers/" "$corpus" 2>&1 | tail -n 5
    rm -rf "$corpus"
done
[[ $found -eq 1 ]] || echo "no fuzz targets built"
