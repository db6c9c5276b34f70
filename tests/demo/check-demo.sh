#!/usr/bin/env bash
# Runs the demo as a newcomer without a display would, then checks what it leaves behind.
set -euo pipefail
demo=${1:?demo script}
build=${2:?build dir}
shots="$build/demo-screenshots"
# As `make demo` runs it: from the checkout, with the build folder's relative name. Whatever the program
# logs must reach the output, never a message box that would hold the tour.
log="$build/demo-output.log"
(cd "$(dirname "$build")" && env -u DISPLAY -u WAYLAND_DISPLAY "$demo" "$(basename "$build")") 2>&1 | tee "$log"
if grep -q ': Error: ' "$log"; then
    echo "the demo logged errors" >&2
    exit 1
fi
for shot in 1-page-tag-inventory 2-page-temperature-measurement 3-page-results 4-connect-dialog; do
    [[ -s "$shots/$shot.png" ]] || { echo "missing screenshot $shot" >&2; exit 1; }
done
[[ -s "$shots/8b-tag-setup.png" ]] || { echo "missing screenshot of the tag setup" >&2; exit 1; }
# The logging run the tour set up: ten hours, a sample every 10 minutes, dated from its start.
run="$shots/9-monitor-results.txt"
grep -q 'Mon Intervall \[min\]:	    10' "$run" || { echo "the tag was not set up for the run" >&2; exit 1; }
[[ $(grep -c '^[0-9][0-9][0-9] [0-9][0-9]\.[0-9][0-9]\.[0-9]\{4\} ' "$run") -eq 60 ]] ||
    { echo "the run did not log 60 samples" >&2; exit 1; }
grep -q '^001 01\.01\.1970' "$run" && { echo "the run's samples are not dated" >&2; exit 1; }
report=$(ls "$shots"/*monitor-results.txt | head -n1)
grep -q 'TORVEXA RKB\|UID' "$report" || { echo "report text looks empty: $report" >&2; exit 1; }
measurement=$(ls "$shots"/*measurement*.png | wc -l)
[[ $measurement -ge 1 ]] || { echo "no measurement screenshot" >&2; exit 1; }
# What the program itself saved through its File menu and Results page.
for file in measurements.csv report.txt samples.csv tag.img; do
    [[ -s "$shots/$file" ]] || { echo "the demo did not save $file" >&2; exit 1; }
done
[[ $(wc -l <"$shots/measurements.csv") -ge 4 ]] || { echo "measurements.csv lacks the measurements" >&2; exit 1; }
grep -q 'Temp \[' "$shots/report.txt" || { echo "report.txt is not the report" >&2; exit 1; }
echo "demo left $(ls "$shots" | wc -l) files in $shots"
