#!/usr/bin/env bash
# The downloads of `make windows` under Wine, run by check-windows.sh inside its sandbox with the Wine
# prefix set up: the zip holds the three programs and the Windows guide (docs/windows.md), and the installer puts
# them into the folder given, with an uninstaller that takes them away again.
#   tools/windows/package-checks.sh WINDOWS_BUILD WORK
# Each check prints "ok - ..." or "FAIL - ..."; the exit status is the number of failures.
set -uo pipefail
windows=$1
work=$2
wine=${TEMPMON_WINE:-/usr/lib/wine/wine64}
failures=0
pass() { echo "ok - $1"; }
fail() {
    echo "FAIL - $1"
    failures=$((failures + 1))
}
files=(tempmon.exe tempmon-cli.exe dravlink.dll README-Windows.txt)

zip_file=$(ls "$windows"/tempmon-*-windows-x64.zip 2>/dev/null | head -n 1)
listing=$(unzip -Z1 "$zip_file" 2>/dev/null | sed 's|^[^/]*/||' | grep -v '^$' | sort | tr '\n' ' ')
expected=$(printf '%s\n' "${files[@]}" | sort | tr '\n' ' ')
[[ -n "$zip_file" && "$listing" == "$expected" ]] && pass "the zip holds the three programs and README-Windows.txt" ||
    fail "the zip ${zip_file:-(none)} holds: $listing"

setup=$(ls "$windows"/tempmon-*-windows-x64-setup.exe 2>/dev/null | head -n 1)
target=$WINEPREFIX/drive_c/tempmon-installed
rm -rf "$target"
timeout 120 "$wine" "$setup" /S '/D=C:\tempmon-installed' >/dev/null 2>&1
missing=
for f in "${files[@]}" Uninstall.exe; do
    [[ -f "$target/$f" ]] || missing+=" $f"
done
[[ -n "$setup" && -z "$missing" ]] && pass "the installer puts the programs into the chosen folder" ||
    fail "the installer ${setup:-(none)} left out:${missing:- everything}"
timeout 120 "$wine" "$target/Uninstall.exe" /S >/dev/null 2>&1
# The uninstaller copies itself away and runs from there: its end is not the end of its work.
for _ in $(seq 100); do
    [[ -e "$target" ]] || break
    sleep 0.2
done
[[ ! -e "$target" ]] && pass "the uninstaller removes the programs and their folder" ||
    fail "after uninstalling, $target holds: $(ls "$target" 2>/dev/null | tr '\n' ' ')"
exit $failures
