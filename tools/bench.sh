#!/usr/bin/env bash
# Runs every benchmark program built in BUILD_DIR/bench and prints its figures.
set -euo pipefail
build=${1:-build}
shopt -s nullglob
for b in "$build"/bench/bench_*; do
    [[ -x "$b" ]] && "$b"
done
