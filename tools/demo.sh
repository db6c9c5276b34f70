#!/usr/bin/env bash
# The program against the simulator: readersim plays a TORVEXA RKB reader with a sensor tag on a
# pseudo-terminal that the program sees as COM3; the other ports lead nowhere, so a scan is quick.
# The tag starts with a full log (sim/images/full-monitor.img), so "Get Monitor Results" has a whole
# report to show.
# With a display, tempmon opens: click Connect, Scan, OK and the status bar shows "TORVEXA RKB".
# Without one, the tour program does the clicking under Xvfb (connect, inventory, a logging run set up
# with "Tag Setup..." and run on the simulated tag's clock, results, three measurements, results again) and
# leaves screenshots and the report texts in a folder.
set -euo pipefail

build=${1:-build}
images="$(cd "$(dirname "$0")/.." && pwd)/sim/images"
tagImage="$images/full-monitor.img"
readersim="$build/sim/readersim"
tempmon="$build/ui/tempmon"
tour="$build/tools/tour/tempmon_tour"
readerPort=3
shots="$build/demo-screenshots"

for program in "$readersim" "$tempmon" "$tour"; do
    [ -x "$program" ] || { echo "demo: $program is missing; run 'make build' first" >&2; exit 1; }
done

work=$(mktemp -d /tmp/tempmon-demo-XXXXXX)
simPid=""
cleanup() {
    if [ -n "$simPid" ]; then
        echo quit >&3 2>/dev/null || true
        wait "$simPid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# The simulator reads control lines on stdin; a fifo held open keeps it running until "quit".
mkfifo "$work/control"
"$readersim" --family RKB --image "$tagImage" --temp-noise 23.5:0.8 --log "$work/commands.log" \
    --control "$work/readersim.ctl" <"$work/control" >"$work/readersim.out" 2>&1 &
simPid=$!
exec 3>"$work/control"
for _ in $(seq 100); do
    grep -q '^READY' "$work/readersim.out" 2>/dev/null && break
    sleep 0.1
done
grep -q '^READY' "$work/readersim.out" || { echo "demo: readersim did not start" >&2; cat "$work/readersim.out" >&2; exit 1; }
pty=$(sed -n 's/^PTY //p' "$work/readersim.out" | head -n1)

for port in 1 2 3 4 5 6 7 8 9; do
    export "DRAVLINK_COM$port=$work/no-device-COM$port"
done
export "DRAVLINK_COM$readerPort=$pty"
# The demo remembers its simulated reader in its own folder: it neither reopens the user's remembered
# reader at start nor replaces it with a terminal that is gone after the demo.
export XDG_CONFIG_HOME="$work/config"
echo "demo: readersim (TORVEXA RKB) on $pty as COM$readerPort"

has_display() {
    [ -n "${DISPLAY:-}" ] || return 1
    command -v xdpyinfo >/dev/null || return 0
    xdpyinfo >/dev/null 2>&1
}

if has_display; then
    # The demo's measurements go into a history of their own, not the user's.
    export TEMPMON_MEASUREMENTS_DB="$build/demo-measurements.sqlite3"
    echo "demo: starting tempmon; choose File > Connect Reader, then Scan and OK; then Inventory,"
    echo "      Get Monitor Results, or RF On and Start Measurement"
    "$tempmon"
else
    echo "demo: no display; touring the windows under Xvfb"
    rm -rf "$shots"
    mkdir -p "$shots"
    # The demo's measurements go into a history of its own, beside the screenshots.
    export TEMPMON_MEASUREMENTS_DB="$shots/measurements.sqlite3"
    # The tour moves the simulated tag's clock on through the control socket.
    xvfb-run -a -s "-screen 0 1280x1024x24" "$tour" "$shots" "$work/readersim.ctl"
    echo "demo: screenshots of each page, the connect dialog, the console, an inventory, the tag setup, the"
    echo "      measurement plot and two monitor results reports with their samples plot (also as .txt) are in $shots,"
    echo "      with what the program saved: measurements.csv, report.txt, samples.csv and tag.img"
fi
echo "demo: commands the reader received:"
sed 's/^/    /' "$work/commands.log"
