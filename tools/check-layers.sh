#!/usr/bin/env bash
# Checks in a configured build folder that no layer's library links a layer above or beside it:
#   dravlink (link/) <- tmreader <- tmtag <- tmdata <- tmpublish <- tmcli, tmui
# and that only the window's library reaches the window toolkit. It reads CMake's own link graph
# (cmake --graphviz, which re-runs the configure step), where each library's file lists every library it
# links, directly or through another. A library this build does not make (tmui without the window) is
# named and skipped. Exit status 1 when a link goes upward, 2 for bad usage.
set -euo pipefail
build=${1:-build}
if [[ ! -f "$build/CMakeCache.txt" ]]; then
    echo "usage: $0 [BUILD_DIR]   (a configured build folder; default: build)" >&2
    exit 2
fi
graph=$(mktemp -d)
trap 'rm -rf "$graph"' EXIT
cmake --graphviz="$graph/deps.dot" "$build" >/dev/null

layers=(dravlink tmreader tmtag tmdata tmpublish "tmcli tmui")
toolkit='^(tempmon_wx|tmresources|PkgConfig::GTK3|-lwx_.*|.*/libgtk-3\.so)$'
failed=0
checked=()
for ((i = 0; i < ${#layers[@]}; ++i)); do
    for lib in ${layers[i]}; do
        if [[ ! -f "$graph/deps.dot.$lib" ]]; then
            echo "not in this build: $lib"
            continue
        fi
        checked+=("$lib")
        linked=$(grep -o 'label = "[^"]*"' "$graph/deps.dot.$lib" | cut -d'"' -f2 | sort -u | grep -vx "$lib" || true)
        for ((j = i; j < ${#layers[@]}; ++j)); do
            for above in ${layers[j]}; do
                if [[ $above != "$lib" ]] && grep -qx -- "$above" <<<"$linked"; then
                    echo "UPWARD: $lib links $above"
                    failed=1
                fi
            done
        done
        if [[ $lib != tmui ]] && grep -qE -- "$toolkit" <<<"$linked"; then
            echo "TOOLKIT: $lib reaches the window toolkit ($(grep -E -- "$toolkit" <<<"$linked" | head -1))"
            failed=1
        fi
    done
done
if ((failed == 0)); then
    echo "layers sound: ${checked[*]}"
fi
exit "$failed"
