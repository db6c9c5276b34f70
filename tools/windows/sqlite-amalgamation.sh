#!/usr/bin/env bash
# SQLite for the Windows programs: the amalgamation (sqlite3.c, sqlite3.h) made from Debian's source
# package of the SQLite that Linux builds use, through apt with a private source list (the machine's apt
# setup is left as it is). Made once into OUT and kept there.
#   tools/windows/sqlite-amalgamation.sh OUT
set -euo pipefail
out=$1
[[ -f "$out/sqlite3.c" && -f "$out/sqlite3.h" ]] && exit 0
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d /tmp/sqlite-source.XXXXXX)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/lists/partial" "$work/source"
cat >"$work/sources.list" <<SOURCES
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian-security bookworm-security main
SOURCES
apt_options=(-o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o "Dir::State::Lists=$work/lists" -o APT::Sandbox::User=root)
apt-get "${apt_options[@]}" update -qq
# The version of the installed development package, so that both systems store with the same SQLite.
version=$(dpkg-query -W -f='${Version}' libsqlite3-dev)
(cd "$work/source" && apt-get "${apt_options[@]}" source --download-only -qq "sqlite3=$version")
tar -xJf "$work"/source/sqlite3_*.orig.tar.xz -C "$work/source"
tree=$(find "$work/source" -maxdepth 1 -type d -name 'sqlite3-*' | head -n 1)
(cd "$tree" && ./configure --disable-tcl >/dev/null && make -s sqlite3.c >/dev/null)
cp "$tree/sqlite3.c" "$tree/sqlite3.h" "$out/"
