#!/usr/bin/env bash
# make check's stages. Most of the tests wait on readersim, brokers and windows, so the sanitizer and fuzz
# builds (make asan-build, make fuzz-build) run beside the normal build and its tests at the lowest
# priority, on the processor time those leave over; their output follows once the stages before them are
# done. Any stage's failure fails the run, and the closing lines name each stage's result.
# usage: tools/check.sh BUILD ASAN FUZZ JOBS FUZZ_SECS (from make check)
set -uo pipefail
build=${1:?normal build dir} asan=${2:?sanitizer build dir} fuzz=${3:?fuzz build dir}
jobs=${4:?jobs} fuzz_secs=${5:?fuzz seconds}
cd "$(dirname "$0")/.."
make=(make --no-print-directory BUILD="$build" ASAN="$asan" FUZZ="$fuzz" JOBS="$jobs")
# The tests wait far more than they compute: twice as many at once as there are jobs.
test_jobs=$((jobs * 2))

declare -A result
stage() { # name exit-status
    result[$1]=$([[ $2 -eq 0 ]] && echo passed || echo "FAILED (exit $2)")
    [[ $2 -eq 0 ]]
}

side_logs=$(mktemp -d)
# The sanitizer build, then the fuzz build: one chain beside the foreground stages, in a process group of
# its own so that an interrupted check leaves nothing of it running.
set -m
(
    nice -n 19 "${make[@]}" asan-build >"$side_logs/asan" 2>&1
    echo $? >"$side_logs/asan.status"
    nice -n 19 "${make[@]}" fuzz-build >"$side_logs/fuzz" 2>&1
    echo $? >"$side_logs/fuzz.status"
) &
side=$!
set +m
trap 'kill -- -$side 2>/dev/null; rm -rf "$side_logs"' EXIT

"${make[@]}" build
if stage "normal build" $?; then
    TEMPMON_PACKAGE_TEST=1 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
        ctest --test-dir "$build" --output-on-failure -j"$test_jobs"
    stage "normal tests" $?
fi

wait "$side"
echo "== the sanitizer build (make asan-build), run beside the stages above"
cat "$side_logs/asan"
if stage "sanitizer build" "$(cat "$side_logs/asan.status" 2>/dev/null || echo 1)"; then
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir "$asan" --output-on-failure -j"$test_jobs" -LE nosan
    stage "sanitizer tests" $?
fi

echo "== the fuzz build (make fuzz-build), run beside the stages above"
cat "$side_logs/fuzz"
if stage "fuzz build" "$(cat "$side_logs/fuzz.status" 2>/dev/null || echo 1)"; then
    tools/run-fuzzers.sh "$fuzz" "$fuzz_secs" "$jobs"
    stage "fuzz runs" $?
fi

echo "== make check"
failed=0
for name in "normal build" "normal tests" "sanitizer build" "sanitizer tests" "fuzz build" "fuzz runs"; do
    echo "$name: ${result[$name]:-not run}"
    [[ ${result[$name]:-not run} == passed ]] || failed=1
done
exit $failed
