#!/usr/bin/env bash
# make check's stages. Most of the tests wait on readersim, brokers and windows, so the sanitizer and fuzz
# builds run beside the normal build and its tests at the lowest priority, on the processor time those
# leave over; their output follows once the tests before them are done. Every stage's failure fails the
# run, and the closing lines name each stage's result.
# usage: tools/check.sh BUILD ASAN FUZZ JOBS FUZZ_SECS
set -uo pipefail
build=${1:?normal build dir} asan=${2:?sanitizer build dir} fuzz=${3:?fuzz build dir}
jobs=${4:?jobs} fuzz_secs=${5:?fuzz seconds}
cd "$(dirname "$0")/.."

# Ninja keeps every core busy where make's per-folder steps wait; a folder configured before keeps its
# generator.
generator() {
    [[ ! -f "$1/CMakeCache.txt" ]] && command -v ninja >/dev/null && echo "-GNinja"
}
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
# The tests wait far more than they compute: more of them at once than there are cores.
test_jobs=$((jobs * 2))

declare -A result
stage() { # name status
    result[$1]=$([[ $2 -eq 0 ]] && echo passed || echo "FAILED (exit $2)")
    [[ $2 -eq 0 ]]
}

mkdir -p "$asan" "$fuzz"
asan_log=$(realpath "$asan")/check-build.log
fuzz_log=$(realpath "$fuzz")/check-build.log
rm -f "$asan_log" "$asan_log.status" "$fuzz_log" "$fuzz_log.status"
# The sanitizer build, then the fuzz build: one chain beside the foreground stages, in a process group of
# its own so that an interrupted check leaves nothing of it running.
set -m
(
    # shellcheck disable=SC2046
    nice -n 19 cmake -S . -B "$asan" $(generator "$asan") -DCMAKE_BUILD_TYPE=Debug -DTEMPMON_SANITIZE=ON \
        -DTEMPMON_GUI=OFF >"$asan_log" 2>&1 &&
        nice -n 19 cmake --build "$asan" -j"$jobs" >>"$asan_log" 2>&1
    echo $? >"$asan_log.status"
    # shellcheck disable=SC2046
    nice -n 19 cmake -S . -B "$fuzz" $(generator "$fuzz") -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ -DTEMPMON_FUZZ=ON -DTEMPMON_GUI=OFF -DTEMPMON_TESTS=OFF >"$fuzz_log" 2>&1 &&
        nice -n 19 cmake --build "$fuzz" -j"$jobs" --target fuzzers >>"$fuzz_log" 2>&1
    echo $? >"$fuzz_log.status"
) &
side=$!
set +m
trap 'kill -- -$side 2>/dev/null' EXIT

# shellcheck disable=SC2046
if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S . -B "$build" $(generator "$build") -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j"$jobs"
if stage "normal build" $?; then
    TEMPMON_PACKAGE_TEST=1 "${xvfb[@]}" ctest --test-dir "$build" --output-on-failure -j"$test_jobs"
    stage "normal tests" $?
fi

wait "$side"
trap - EXIT
echo "== the sanitizer build (it ran beside the stages above)"
cat "$asan_log"
if stage "sanitizer build" "$(cat "$asan_log.status" 2>/dev/null || echo 1)"; then
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir "$asan" --output-on-failure -j"$test_jobs" -LE nosan
    stage "sanitizer tests" $?
fi

echo "== the fuzz build (it ran beside the stages above)"
cat "$fuzz_log"
if stage "fuzz build" "$(cat "$fuzz_log.status" 2>/dev/null || echo 1)"; then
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
