#!/usr/bin/env bash
# Runs every libFuzzer target built in BUILD_DIR/fuzzers for SECONDS each, from an empty corpus, JOBS of
# them at a time (default 1); each target's closing lines are shown in order once it ends. Exit status 1
# when a target found a crash or did not run.
# usage: tools/run-fuzzers.sh BUILD_DIR [SECONDS] [JOBS]
set -uo pipefail
build=${1:?build dir}
secs=${2:-20}
jobs=${3:-1}
shopt -s nullglob
targets=()
for f in "$build"/fuzzers/fuzz_*; do
    [[ -f "$f" && -x "$f" ]] && targets+=("$f")
done
if [[ ${#targets[@]} -eq 0 ]]; then
    echo "no fuzz targets built"
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_one() { # index target
    local name corpus
    name=$(basename "$2")
    corpus="$work/corpus-$1"
    mkdir -p "$corpus"
    # A crashing input lands next to the fuzzer (not in the source tree) for replaying.
    "$2" -max_total_time="$secs" -print_final_stats=1 -artifact_prefix="$build/fuzzers/" "$corpus" \
        >"$work/out-$1" 2>&1
    echo $? >"$work/status-$1"
    echo "fuzzed $name for ${secs}s" >>"$work/out-$1"
}

running=0
for i in "${!targets[@]}"; do
    if ((running >= jobs)); then
        wait -n
        running=$((running - 1))
    fi
    echo "fuzzing $(basename "${targets[$i]}") for ${secs}s"
    run_one "$i" "${targets[$i]}" &
    running=$((running + 1))
done
wait

failed=0
for i in "${!targets[@]}"; do
    echo "== $(basename "${targets[$i]}")"
    tail -n 6 "$work/out-$i"
    status=$(cat "$work/status-$i" 2>/dev/null || echo 1)
    if [[ $status -ne 0 ]]; then
        echo "$(basename "${targets[$i]}") failed (exit $status)"
        failed=1
    fi
done
exit $failed
