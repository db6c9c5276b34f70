#!/usr/bin/env bash
# The main job: the program against the simulator. Filled in as the program grows.
set -euo pipefail
build=${1:-build}
echo "demo: nothing to show yet in $build"
