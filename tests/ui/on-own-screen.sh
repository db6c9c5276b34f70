#!/usr/bin/env bash
# Runs a program on a virtual display of its own with a screen of the given size, for window tests that
# need a screen other than the shared one:  on-own-screen.sh WIDTHxHEIGHT PROGRAM [ARGS...]
set -euo pipefail
size=$1
shift
work=$(mktemp -d /tmp/tempmon-screen.XXXXXX)
# The server picks a free display number itself and writes it once it accepts clients.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do
    [[ -s "$work/display" ]] && break
    sleep 0.05
done
[[ -s "$work/display" ]] || { echo "on-own-screen: the display did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
DISPLAY=:$(head -n 1 "$work/display") "$@"
