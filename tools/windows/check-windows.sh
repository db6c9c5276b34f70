#!/usr/bin/env bash
# The Windows tests (`make check-windows`): the cross-built programs under Wine, against readersim built
# for Linux, in a private Wine prefix whose COM5 is readersim's pseudo-terminal, inside a mount namespace
# without the machine's serial devices and a network namespace with only its own loopback.
#   tools/windows/check-windows.sh WINDOWS_BUILD LINUX_BUILD [PART...]
# PART is transport, conventions, cli, gui or package (default: all of them, in that order).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [[ "${1:-}" != "--inside" ]]; then
    exec unshare --net -- "$here/wine-sandbox.sh" "$0" --inside "$@"
fi
shift
windows=$(cd "$1" && pwd)
linux=$(cd "$2" && pwd)
shift 2
parts=" ${*:-transport conventions cli gui package} "
wanted() { [[ "$parts" == *" $1 "* ]]; }
wine=${TEMPMON_WINE:-/usr/lib/wine/wine64}
wineserver=${TEMPMON_WINESERVER:-/usr/lib/wine/wineserver64}
readersim=$linux/sim/readersim

ip link set lo up
prefix=$windows/wine/prefix
ports=$windows/wine/ports
"$here/wine-prefix.sh" "$prefix" "$ports"

run=$(mktemp -d /tmp/wine-check.XXXXXX)
pids=()
finish() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
    rm -rf "$run"
    rm -f "$ports"/com*
}
trap finish EXIT

# readersim on COM5 and on 127.0.0.1:2101; its control line relayed to TCP for the Windows side.
mkfifo "$run/sim.out"
"$readersim" --link "$ports/com5" --tcp 2101 --control "$run/control.sock" --log "$run/commands.log" \
    >"$run/sim.out" </dev/null &
pids+=($!)
exec 3<"$run/sim.out"
while read -r -t 10 line <&3; do
    [[ "$line" == READY ]] && break
done
[[ "${line:-}" == READY ]] || { echo "check-windows: readersim did not start" >&2; exit 1; }
cat <&3 >/dev/null &
pids+=($!)
control_port=2199
socat TCP-LISTEN:$control_port,bind=127.0.0.1,reuseaddr,fork UNIX-CONNECT:"$run/control.sock" &
pids+=($!)
for _ in $(seq 50); do
    (exec 4<>/dev/tcp/127.0.0.1/$control_port) 2>/dev/null && break
    sleep 0.1
done

export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
# The server of the prefix, with its own log: when it is stopped it writes out its object table.
"$wineserver" -p3 >"$windows/wine/wineserver.log" 2>&1
export TEMPMON_WINE_COM=COM5 TEMPMON_WINE_ABSENT=COM7 TEMPMON_WINE_CONTROL=$control_port
status=0
if wanted transport; then "$wine" "$windows/bin/dravlink_wine_tests.exe" || status=$?; fi
if wanted conventions; then "$wine" "$windows/bin/tempmon_wine_tests.exe" || status=$?; fi
for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
done
pids=()
if wanted cli; then "$here/cli-checks.sh" "$windows" "$linux" "$ports" "$run" || status=$?; fi
if wanted gui; then "$here/gui-checks.sh" "$windows" "$linux" "$ports" "$run" || status=$?; fi
if wanted package; then "$here/package-checks.sh" "$windows" "$run" || status=$?; fi
exit $status
