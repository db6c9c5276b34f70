#!/usr/bin/env bash
# tempmon-cli.exe under Wine against readersim, run by check-windows.sh inside its sandbox with the Wine
# prefix set up (WINEPREFIX and the other Wine variables exported):
#   tools/windows/cli-checks.sh WINDOWS_BUILD LINUX_BUILD PORTS WORK
# Each check prints "ok - ..." or "FAIL - ..."; the exit status is the number of failures.
set -uo pipefail
windows=$1
linux=$2
ports=$3
work=$4
here=$(cd "$(dirname "$0")" && pwd)
images=$(cd "$here/../../sim/images" && pwd)
wine=${TEMPMON_WINE:-/usr/lib/wine/wine64}
cli="$windows/bin/tempmon-cli.exe"
failures=0
sim_pids=()

pass() { echo "ok - $1"; }
fail() {
    echo "FAIL - $1"
    failures=$((failures + 1))
}

# readersim with the given arguments on the pseudo-terminal link $1; waits until it is ready.
start_sim() {
    local link=$1 line
    shift
    rm -f "$work/sim.out" && mkfifo "$work/sim.out"
    "$linux/sim/readersim" --link "$link" "$@" >"$work/sim.out" </dev/null &
    sim_pids+=($!)
    exec 5<"$work/sim.out"
    while read -r -t 10 line <&5; do
        [[ "$line" == READY ]] && break
    done
    cat <&5 >/dev/null &
    exec 5<&-
    [[ "${line:-}" == READY ]]
}
stop_sims() {
    local pid
    for pid in "${sim_pids[@]}"; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    sim_pids=()
}
trap stop_sims EXIT

wcli() { timeout 120 "$wine" "$cli" "$@"; }

# --- "°C" on a console and in a pipe: script gives Wine a terminal, so standard output is a console there ---
on_console=$(LC_ALL=C.UTF-8 timeout 120 script -qec "$wine $cli setup --help" /dev/null </dev/null |
    sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g')
[[ "$on_console" == *"temperature limit, °C"* ]] && pass "a console shows °C as such" ||
    fail "a console shows °C as such: $(grep -a 'temperature limit' <<<"$on_console" | head -n 1)"
in_pipe=$(wcli setup --help 2>&1)
[[ "$in_pipe" == *"temperature limit, °C"* ]] && pass "a pipe gets °C as UTF-8" || fail "a pipe gets °C as UTF-8"

# --- scan and inventory on COM5 (the other COM names lead nowhere) ---
start_sim "$ports/com5" || fail "readersim starts"
out=$(wcli scan 2>&1)
[[ $? -eq 0 && "$out" == "COM5: "* ]] && pass "scan finds the reader on COM5" || fail "scan: $out"
out=$(wcli --port COM5 inventory 2>&1)
[[ $? -eq 0 && "$out" == UID\ * ]] && pass "inventory reads the tag's UID" || fail "inventory: $out"
out=$(wcli --port COM7 inventory 2>&1)
status=$?
echo "# $out"
[[ $status -ne 0 && "$out" == *COM7* ]] && pass "a COM name that leads nowhere fails and names the port" ||
    fail "inventory on COM7 (status $status): $out"

# --- measure, stored in the history under %LOCALAPPDATA%, and read back ---
history="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/tempmon/measurements.sqlite3"
rm -f "$history"
out=$(wcli --port COM5 measure --load 2 2>&1)
status=$?
if [[ $status -eq 0 && -f "$history" ]]; then
    rows=$(sqlite3 "$history" "select count(*) from measurements" 2>&1)
    [[ "$rows" == 1 ]] && pass "measure stores the measurement in %LOCALAPPDATA%\\tempmon" ||
        fail "the history holds '$rows' measurements, not 1"
    out2=$(wcli --port COM5 measure --load 2 2>&1)
    status2=$?
    rows=$(sqlite3 "$history" "select count(*) from measurements" 2>&1)
    [[ $status2 -eq 0 && "$rows" == 2 ]] && pass "a second measurement is added to the same history" ||
        fail "second measure (status $status2, $rows rows): $out2"
else
    fail "measure (status $status, history ${history}): $out"
fi

# --- read --image: a new file, refused over an existing one, replaced with --overwrite ---
image_file="$work/tag.img"
rm -f "$image_file"
out=$(wcli --port COM5 read --image "$image_file" 2>&1)
[[ $? -eq 0 && -s "$image_file" ]] && pass "read --image writes the tag image" || fail "read --image: $out"
out=$(wcli --port COM5 read --image "$image_file" 2>&1)
status=$?
[[ $status -ne 0 && "$out" == *"exists already"* ]] && pass "read --image refuses an existing file" ||
    fail "read --image over an existing file (status $status): $out"
out=$(wcli --port COM5 read --image "$image_file" --overwrite 2>&1)
[[ $? -eq 0 && -s "$image_file" && -z "$(ls -A "$work" | grep '\.tmp$')" ]] &&
    pass "read --image --overwrite replaces it and leaves no temporary file" || fail "read --image --overwrite: $out"
stop_sims

# --- read --report: the same bytes as the Linux build's, for each shipped image ---
for image in full-monitor.img continuous.img xy-sensors.img; do
    start_sim "$ports/com5" --image "$images/$image" || fail "readersim starts with $image"
    wcli --port COM5 read --report >"$work/report.windows" 2>"$work/report.windows.err"
    wstatus=$?
    stop_sims
    start_sim "$work/linux-tty" --image "$images/$image" || fail "readersim starts with $image"
    "$linux/cli/tempmon-cli" --port "$work/linux-tty" read --report >"$work/report.linux" 2>"$work/report.linux.err"
    lstatus=$?
    stop_sims
    # The date line tells when the report was read: the one line the two runs cannot share.
    sed -i 's/^\( *\)Date:\t.*$/\1Date:\t(read time)/' "$work/report.windows" "$work/report.linux"
    masked=$(cat "$work/report.windows" "$work/report.linux" | grep -c $'Date:\t(read time)')
    if [[ $wstatus -eq 0 && $lstatus -eq 0 && -s "$work/report.linux" && $masked -eq 2 ]] &&
        cmp -s "$work/report.windows" "$work/report.linux"; then
        pass "read --report of $image equals the Linux report byte for byte"
    else
        fail "read --report of $image (Windows $wstatus, Linux $lstatus): $(cmp "$work/report.windows" "$work/report.linux" 2>&1 | head -n 1) $(head -c 300 "$work/report.windows.err")"
    fi
done

# --- Ctrl+C ends a series of measurements: the field goes off, the exit code tells the interrupt ---
# Wine turns SIGINT into the console's Ctrl+C event, which the program's console handler receives.
rm -f "$work/series.log"
start_sim "$ports/com5" --log "$work/series.log" || fail "readersim starts for the series"
rm -f "$work/series.out" && mkfifo "$work/series.out"
# --foreground: timeout hands the interrupt to the program alone, not to its whole process group as well (a
# second Ctrl+C is the user insisting, which ends the program without waiting for the reader).
timeout --foreground 120 "$wine" "$cli" --port COM5 measure --load 1 --every 2 --no-store >"$work/series.out" 2>&1 &
series=$!
exec 6<"$work/series.out"
first=
while read -r -t 60 line <&6; do
    echo "$line" >>"$work/series.text"
    # The first measurement: the series now waits for the next one.
    [[ "$line" == *"°C"* ]] && { first=$line; break; }
done
kill -INT "$series" 2>/dev/null
cat <&6 >>"$work/series.text" &
wait "$series"
status=$?
exec 6<&-
last_field=$(grep -E '^F0000[01]$' "$work/series.log" | tail -n 1)
if [[ -n "$first" && $status -eq 130 && "$last_field" == F00000 ]]; then
    pass "Ctrl+C ends a measurement series with exit code 130 and the field off"
else
    fail "Ctrl+C of a series (first line '${first}', status $status, last field command '${last_field}'): $(tail -n 3 "$work/series.text" 2>/dev/null | tr '\n' ' ')"
fi
stop_sims

# --- two readers in one series (COM5 and COM6): both measured, both stored, Ctrl+C lets both go ---
rm -f "$work/pair5.log" "$work/pair6.log" "$work/pair.text" "$history"
start_sim "$ports/com5" --log "$work/pair5.log" || fail "readersim starts on COM5 for the two readers"
start_sim "$ports/com6" --log "$work/pair6.log" || fail "readersim starts on COM6 for the two readers"
rm -f "$work/pair.out" && mkfifo "$work/pair.out"
timeout --foreground 120 "$wine" "$cli" --port COM5 --port COM6 measure --load 1 --every 2 >"$work/pair.out" 2>&1 &
pair=$!
exec 6<"$work/pair.out"
seen5= seen6=
while read -r -t 60 line <&6; do
    echo "$line" >>"$work/pair.text"
    [[ "$line" == *"  COM5  "*"°C"* ]] && seen5=1
    [[ "$line" == *"  COM6  "*"°C"* ]] && seen6=1
    [[ -n "$seen5" && -n "$seen6" ]] && break
done
kill -INT "$pair" 2>/dev/null
cat <&6 >>"$work/pair.text" &
wait "$pair"
status=$?
exec 6<&-
[[ -n "$seen5" && -n "$seen6" ]] && pass "a series on two readers prints the measurements of both, each with its port" ||
    fail "a series on two readers (COM5 seen: ${seen5:-no}, COM6 seen: ${seen6:-no}): $(tr '\n' ' ' <"$work/pair.text")"
# Each reader its own session, and each of its records names it.
stored=$(sqlite3 "$history" "select s.port, count(*) from measurements m join sessions s on s.id = m.session_id
    where m.port = s.port and m.celsius is not null group by s.id order by s.port" 2>&1 | tr '\n' ' ')
[[ "$stored" =~ ^COM5\|[1-9][0-9]*\ COM6\|[1-9][0-9]*\ $ ]] &&
    pass "the history holds each reader's measurements in a session of its own" ||
    fail "the history of the two readers holds: $stored"
fields=$(for log in "$work/pair5.log" "$work/pair6.log"; do grep -E '^F0000[01]$' "$log" | tail -n 1; done | tr '\n' ' ')
[[ $status -eq 130 && "$fields" == "F00000 F00000 " ]] &&
    pass "Ctrl+C ends the series on two readers with exit code 130 and both fields off" ||
    fail "Ctrl+C of the series on two readers (status $status, last field commands: $fields): $(tail -n 3 "$work/pair.text" | tr '\n' ' ')"
stop_sims

# --- the network device search: a device server answers the multicast search on this namespace's lo ---
ip link set lo multicast on
ip route add 224.0.0.0/4 dev lo src 127.0.0.1 2>/dev/null
"$linux/sim/devserver/devserver" --address 127.0.1.7 --mac 00:11:22:aa:bb:07 --log "$work/devserver.log" &
sim_pids+=($!)
for _ in $(seq 50); do
    ss -Hlun | grep -q ':2362 ' && break
    sleep 0.1
done
out=$(wcli devices 2>&1)
status=$?
[[ $status -eq 0 && "$out" == *"127.0.1.7"*"00.11.22.aa.bb.07"* ]] &&
    pass "devices finds the device server by its multicast search" || fail "devices (status $status): $out"
stop_sims

cp "$work"/report.* "$windows/wine/" 2>/dev/null # the last reports, for a look after a failure
exit "$failures"
