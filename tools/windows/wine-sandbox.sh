#!/usr/bin/env bash
# Runs a command (the Windows tests, or anything else that starts Wine) in a mount namespace of its own
# whose /dev holds no serial device: Wine's mount manager hands every /dev/ttyS*, /dev/ttyUSB* and
# /dev/ttyACM* it finds a COM number of its own (the next one free), and /dev/ttyS0 can be the machine's
# console. Inside, /dev has only what programs need: null, zero, full, random, urandom, ptmx, pts (where
# readersim's pseudo-terminals are) and shm.
#   tools/windows/wine-sandbox.sh COMMAND [ARGUMENTS...]
# Needs root (or the right to make mount namespaces); refuses to run the command without one.
set -euo pipefail
if [[ "${1:-}" != "--inside" ]]; then
    if ! unshare --mount --propagation private true 2>/dev/null; then
        echo "wine-sandbox: cannot make a mount namespace (needs root); Wine is not started" >&2
        exit 1
    fi
    exec unshare --mount --propagation private -- "$0" --inside "$@"
fi
shift
keep=$(mktemp -d /tmp/wine-sandbox-dev.XXXXXX)
mount --rbind /dev "$keep"
mount -t tmpfs -o mode=755,size=64k tmpfs /dev
for node in null zero full random urandom; do
    if [[ -e "$keep/$node" ]]; then
        touch "/dev/$node"
        mount --bind "$keep/$node" "/dev/$node"
    fi
done
mkdir /dev/pts /dev/shm
mount --rbind "$keep/pts" /dev/pts
mount --rbind "$keep/shm" /dev/shm
# New terminals come from the pts instance mounted here (a bound /dev/ptmx node would not find it).
ln -s pts/ptmx /dev/ptmx
ln -s /proc/self/fd /dev/fd
ln -s /proc/self/fd/0 /dev/stdin
ln -s /proc/self/fd/1 /dev/stdout
ln -s /proc/self/fd/2 /dev/stderr
umount -l "$keep"
rmdir "$keep"
if compgen -G "/dev/tty[A-Z]*" >/dev/null; then
    echo "wine-sandbox: a serial device is still visible in /dev" >&2
    exit 1
fi
exec "$@"
