#!/usr/bin/env bash
# Installs the Debian packages listed in tools/debian-packages.txt (or the list given as the argument,
# e.g. tools/debian-packages-windows.txt) that are missing.
# Runs as root on a fresh Debian 12 machine; as another user it only reports what is missing.
set -euo pipefail
list="${1:-$(dirname "$0")/debian-packages.txt}"
missing=()
while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done <"$list"
[[ ${#missing[@]} -eq 0 ]] && exit 0
if [[ $(id -u) -ne 0 ]]; then
    echo "missing Debian packages (install them as root): ${missing[*]}" >&2
    exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Wait for another package manager (an unattended upgrade) instead of failing at once.
wait_lock=(-o DPkg::Lock::Timeout=300)
apt-get "${wait_lock[@]}" update -qq
apt-get "${wait_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
