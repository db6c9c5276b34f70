#!/usr/bin/env bash
# tempmon answers --help and --version without a display, and says so when it cannot write the answer.
set -u
tempmon=$1
failed=0
expect() { # description, expected status, expected first line ("" for none), command...
    local what=$1 status=$2 first=$3
    shift 3
    local out rc
    out=$("$@" 2>/tmp/tempmon-options-err.$$); rc=$?
    if [ "$rc" -ne "$status" ] || { [ -n "$first" ] && [ "$(printf '%s\n' "$out" | head -n1)" != "$first" ]; }; then
        echo "FAIL $what: status $rc, output: $out; stderr: $(cat /tmp/tempmon-options-err.$$)"
        failed=1
    fi
}
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY)
expect "--help" 0 "usage: tempmon [--help] [--version]" "${nodisplay[@]}" "$tempmon" --help
expect "-h" 0 "usage: tempmon [--help] [--version]" "${nodisplay[@]}" "$tempmon" -h
expect "--version" 0 "tempmon $2" "${nodisplay[@]}" "$tempmon" --version
expect "--version on a full disk" 1 "" sh -c '"$0" --version >/dev/full' "$tempmon"
grep -q "tempmon: standard output" /tmp/tempmon-options-err.$$ || { echo "FAIL: no message for the failed write"; failed=1; }
rm -f /tmp/tempmon-options-err.$$
[ "$failed" -eq 0 ] && echo "program options: all passed"
exit "$failed"
