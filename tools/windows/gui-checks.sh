#!/usr/bin/env bash
# tempmon.exe under Wine on a virtual display of its own, against readersim on COM5, driven with xdotool
# the way a user would: the window opens, File > Connect Reader (Ctrl+O) scans and finds the reader, OK,
# Tag > Inventory (Ctrl+I), Alt+F4. Run by check-windows.sh inside its sandbox with the Wine prefix set up:
#   tools/windows/gui-checks.sh WINDOWS_BUILD LINUX_BUILD PORTS WORK
# Screenshots of each step go to WINDOWS_BUILD/screenshots/. Each check prints "ok - ..." or "FAIL - ...";
# the exit status is the number of failures.
set -uo pipefail
windows=$1
linux=$2
ports=$3
work=$4
wine=${TEMPMON_WINE:-/usr/lib/wine/wine64}
wineserver=${TEMPMON_WINESERVER:-/usr/lib/wine/wineserver64}
shots=$windows/screenshots
failures=0
pids=()

pass() { echo "ok - $1"; }
fail() {
    echo "FAIL - $1"
    failures=$((failures + 1))
}
finish() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
}
trap finish EXIT

mkdir -p "$shots"
rm -f "$shots"/*.png
shot() { xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$shots/$1.png" 2>/dev/null; }
shot_window() { xwd -id "$1" -silent | xwdtopnm 2>/dev/null | pnmtopng >"$shots/$2.png" 2>/dev/null; }
# The first window whose title matches, waited for at most $2 seconds.
window() {
    local id _
    for _ in $(seq $(($2 * 5))); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
        [[ -n "$id" ]] && { echo "$id"; return 0; }
        sleep 0.2
    done
    return 1
}
# Until the line is in readersim's log, at most $2 seconds.
logged() {
    local _
    for _ in $(seq $(($2 * 5))); do
        grep -qx -- "$1" "$work/gui-commands.log" 2>/dev/null && return 0
        sleep 0.2
    done
    return 1
}
keys() { # window keys...: the keys to that window, given the input focus first
    local id=$1
    shift
    xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
    xdotool key --delay 100 "$@"
}

# The display: a free number chosen by the server itself.
exec 7>"$work/display"
Xvfb -displayfd 7 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 7>&-
for _ in $(seq 50); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
done
[[ -s "$work/display" ]] || { fail "the virtual display starts"; exit $failures; }
export DISPLAY=:$(head -n 1 "$work/display")
# Wine's desktop process takes the display it starts with: a fresh server, so that it starts on this one.
"$wineserver" -k 2>/dev/null
"$wineserver" -w 2>/dev/null

rm -f "$work/gui-sim.out" && mkfifo "$work/gui-sim.out"
"$linux/sim/readersim" --link "$ports/com5" --log "$work/gui-commands.log" >"$work/gui-sim.out" </dev/null &
pids+=($!)
exec 5<"$work/gui-sim.out"
while read -r -t 10 line <&5; do
    [[ "$line" == READY ]] && break
done
cat <&5 >/dev/null &
pids+=($!)
exec 5<&-

# A fresh user: no settings, so nothing reconnects at start.
settings=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Roaming 2>/dev/null | head -n 1)
[[ -n "$settings" ]] && rm -rf "$settings/tempmon"
"$wine" "$windows/bin/tempmon.exe" >"$work/tempmon.out" 2>&1 &
app=$!
pids+=($app)

main=$(window '^KTR4820' 90) && pass "tempmon.exe opens its window" || { fail "tempmon.exe opens its window"; shot 1-start; exit $failures; }
# The window grows to fit its pages once it is shown (the results page asks for more than its first
# 708 px), and it stays within the screen.
read -r screen_w screen_h < <(xdotool getdisplaygeometry)
for _ in $(seq 50); do
    eval "$(xdotool getwindowgeometry --shell "$main")"
    ((WIDTH > 708)) && break
    sleep 0.2
done
sleep 1
shot 1-start
eval "$(xdotool getwindowgeometry --shell "$main")"
((WIDTH > 708 && X >= 0 && Y >= 0 && X + WIDTH <= screen_w && Y + HEIGHT <= screen_h)) &&
    pass "the window grows to fit its pages and stays within the screen" ||
    fail "the window at $X,$Y of ${WIDTH}x$HEIGHT on a screen of ${screen_w}x$screen_h"

keys "$main" ctrl+o
dialog=$(window '^Connect Reader$' 30) && pass "Ctrl+O opens the connect dialog" || fail "Ctrl+O opens the connect dialog"
if [[ -n "${dialog:-}" ]]; then
    # On a bare X server (no window manager) Wine shows a dialog over its owner as a black rectangle, Wine's
    # own notepad's Find and About as well; the dialog's own window holds its drawing all the same (its
    # own picture, taken in place), and in the free corner the screen shows it too.
    sleep 1
    shot_window "$dialog" 2-connect-dialog-in-place
    xdotool windowmove --sync "$dialog" 10 10
    sleep 1
    shot 2-connect-dialog
    # Scan has the focus when the dialog opens: it tries COM1 to COM9 and stops at the reader on COM5,
    # and then OK has the focus.
    keys "$dialog" space
    if logged 1001 30; then
        pass "the scan reaches readersim on COM5"
    else
        fail "the scan reaches readersim on COM5"
    fi
    sleep 2
    shot 3-reader-found
    keys "$dialog" Return
    for _ in $(seq 50); do
        xdotool search --onlyvisible --name '^Connect Reader$' >/dev/null 2>&1 || break
        sleep 0.2
    done
fi

keys "$main" ctrl+i
if logged 4C16n 20; then
    pass "Ctrl+I sends the inventory command"
else
    fail "Ctrl+I sends the inventory command"
fi
sleep 2
shot 4-inventory

# The reader remembered under %APPDATA% (Windows' roaming settings), not in a Linux dotfile.
settings=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Roaming 2>/dev/null | head -n 1)
if grep -qs 'COM5' "$settings/tempmon/tempmon.conf"; then
    pass "the connected reader is remembered in %APPDATA%\\tempmon\\tempmon.conf"
else
    fail "the connected reader is remembered in %APPDATA%\\tempmon\\tempmon.conf"
fi

keys "$main" alt+F4
ended=
for _ in $(seq 150); do
    kill -0 "$app" 2>/dev/null || { ended=1; break; }
    sleep 0.2
done
wait "$app"
app_status=$?
[[ -n "$ended" && $app_status -eq 0 ]] && pass "Alt+F4 ends tempmon.exe with status 0" ||
    fail "Alt+F4 ends tempmon.exe (ended: ${ended:-no}, status $app_status)"
logged 1000 5 && pass "closing lets the reader go (\"1000\")" || fail "closing lets the reader go (\"1000\")"
echo "# readersim's log: $(tr '\n' ' ' <"$work/gui-commands.log")"
echo "# screenshots: $shots"
exit $failures
