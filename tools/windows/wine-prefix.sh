#!/usr/bin/env bash
# Makes a private Wine prefix for the Windows tests whose serial ports are the tests' own:
#   tools/windows/wine-prefix.sh PREFIX PORTS
# COM1..COM9 of the prefix are PORTS/com1..PORTS/com9 (a test points one of them at readersim's
# pseudo-terminal; the others lead nowhere). Wine would otherwise give COM1 the machine's /dev/ttyS0,
# which can be the console: the ports are laid down in the registry (which Wine's mount manager reads in
# place of its own search) and as dosdevices links before anything runs in the prefix, and checked after
# the prefix has started. Wine's own search would still hand the machine's serial devices the COM numbers
# left free: this runs only inside tools/windows/wine-sandbox.sh, where /dev has none. The prefix is made
# once and reused.
set -euo pipefail
prefix=$1
ports=$2
wine=${TEMPMON_WINE:-/usr/lib/wine/wine64}
wineserver=${TEMPMON_WINESERVER:-/usr/lib/wine/wineserver64}

if compgen -G "/dev/tty[A-Z]*" >/dev/null; then
    echo "wine-prefix: serial devices are visible; run this inside tools/windows/wine-sandbox.sh" >&2
    exit 1
fi
mkdir -p "$ports"
prefix=$(cd "$(dirname "$prefix")" && pwd)/$(basename "$prefix")
ports=$(cd "$ports" && pwd)

# Every COM name of the prefix leads into PORTS: none reaches a device of the machine.
check_ports() {
    local link target
    for link in "$prefix"/dosdevices/com*; do
        target=$(readlink "$link" || true)
        if [[ "$target" != "$ports"/* ]]; then
            echo "wine-prefix: $(basename "$link") of $prefix leads to '$target', outside $ports" >&2
            return 1
        fi
    done
}

lay_ports() {
    local n
    mkdir -p "$prefix/dosdevices"
    for n in 1 2 3 4 5 6 7 8 9; do
        ln -sfn "$ports/com$n" "$prefix/dosdevices/com$n"
    done
}

if [[ -f "$prefix/.tempmon-ready" ]]; then
    lay_ports
    check_ports
    exit 0
fi

rm -rf "$prefix"
# What Wine lays down itself when it makes a prefix (it does so only for a folder that is not there yet).
mkdir -p "$prefix/drive_c" "$prefix/dosdevices"
ln -s ../drive_c "$prefix/dosdevices/c:"
ln -s / "$prefix/dosdevices/z:"
lay_ports
{
    echo "WINE REGISTRY Version 2"
    echo ";; All keys relative to \\\\Machine"
    echo
    echo "#arch=win64"
    echo
    echo "[Software\\\\Wine\\\\Ports] 1700000000"
    for n in 1 2 3 4 5 6 7 8 9; do
        echo "\"COM$n\"=\"$ports/com$n\""
    done
} >"$prefix/system.reg"

export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
"$wine" wineboot.exe --init >/dev/null 2>&1
WINEPREFIX=$prefix "$wineserver" -w
check_ports
touch "$prefix/.tempmon-ready"
