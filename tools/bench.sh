#!/usr/bin/env bash
# Runs every benchmark program built in BUILD_DIR/bench, shows what each prints, then one table of all
# figures with their targets. Programs report a figure as a line
#   BENCH <name> <value> <unit> target <op> <target>        (op: <= < >= >; see bench/BenchLine.h)
# Exit status 1 when a program fails; a missed target shows as MISSED in the table.
set -euo pipefail
build=${1:-build}
shopt -s nullglob

# Every figure spreads on a busy machine: the load average goes with the table.
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
figures=$(mktemp)
trap 'rm -f "$figures"' EXIT
failed=0
for program in "$build"/bench/bench_*; do
    [[ -f "$program" && -x "$program" ]] || continue
    name=$(basename "$program")
    echo "== $name"
    if ! output=$("$program" 2>&1); then
        failed=1
        printf 'FAILED %s\n' "$name" >>"$figures"
    fi
    grep -v '^BENCH ' <<<"$output" || true
    lines=$(grep '^BENCH ' <<<"$output" || true)
    if [[ -n "$lines" ]]; then
        sed "s/^BENCH /BENCH $name /" <<<"$lines" >>"$figures"
    else
        printf 'NOFIGURES %s\n' "$name" >>"$figures"
    fi
done

echo
awk '
    function met(value, op, target) {
        if (op == "<=") return value <= target
        if (op == "<") return value < target
        if (op == ">=") return value >= target
        if (op == ">") return value > target
        return 0
    }
    BEGIN { format = "%-16s %-32s %12s %-9s %-12s %s\n"; printf format, "program", "figure", "value", "unit", "target", "result" }
    $1 == "BENCH" {
        ok = met($4 + 0, $7, $8 + 0)
        printf format, $2, $3, $4, $5, $7 " " $8, ok ? "OK" : "MISSED"
        total++; good += ok
    }
    $1 == "NOFIGURES" { printf format, $2, "(no BENCH lines)", "-", "-", "-", "-" }
    $1 == "FAILED" { printf format, $2, "(program failed)", "-", "-", "-", "FAILED" }
    END { printf "\n%d of %d targets met\n", good, total }
' "$figures"
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
exit "$failed"
