#!/usr/bin/env bash
# The window toolkit for tempmon.exe: wxWidgets 3.2 for Windows (MSW), static, cross-built with mingw-w64
# from Debian's own source package, with libpng cross-built the same way from Debian's libpng1.6 source
# package (plot pictures and screenshots are PNG); zlib is Debian's libz-mingw-w64-dev. Only the toolkit
# parts the program uses are configured, which keeps the build short. Made once into OUT and kept there
# (OUT/bin/wx-config is what the CMake configure is given).
#   tools/windows/wx-msw.sh OUT [JOBS]
set -euo pipefail
out=$1
jobs=${2:-$(nproc)}
[[ -f "$out/.complete" ]] && exit 0
host=x86_64-w64-mingw32
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d /tmp/wx-msw-source.XXXXXX)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/lists/partial" "$work/source"
cat >"$work/sources.list" <<SOURCES
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian-security bookworm-security main
SOURCES
apt_options=(-o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o "Dir::State::Lists=$work/lists" -o APT::Sandbox::User=root)
apt-get "${apt_options[@]}" update -qq
# The toolkit's version is the one Linux builds use. libpng: the version of the installed package, else
# the newest source the registry can hand out (a mirror can list a version whose files it does not have).
wx_version=$(dpkg-query -W -f='${Version}' libwxgtk3.2-dev 2>/dev/null || true)
png_version=$(dpkg-query -W -f='${Version}' libpng-dev 2>/dev/null || true)
fetch() { # package [version]: the source, unpacked with Debian's patches into $work/source/<package>
    local package=$1 version
    for version in "${2:-}" $(apt-cache "${apt_options[@]}" showsrc "$package" | sed -n 's/^Version: //p' |
        sort -r -V); do
        [[ -n "$version" ]] || continue
        rm -f "$work/source/${package}"_*
        (cd "$work/source" && apt-get "${apt_options[@]}" source --download-only -qq "$package=$version" \
            >/dev/null 2>&1) && break
    done
    # apt has checked the files against the registry's signed lists; the maintainers' keys are not here.
    dpkg-source -x "$(ls "$work/source/${package}"_*.dsc | head -n 1)" "$work/source/$package" >/dev/null 2>&1
}
# Static libpng only (no programs, no DLL), found by the toolkit's configure through the prefix.
if [[ ! -f "$out/lib/libpng16.a" ]]; then
    fetch libpng1.6 "$png_version"
    mkdir -p "$work/build/png"
    (cd "$work/build/png" && "$work/source/libpng1.6/configure" --host=$host --prefix="$out" \
        CC=$host-gcc-posix --disable-shared --enable-static CPPFLAGS="-I/usr/$host/include" >/dev/null &&
        make -s -j"$jobs" >/dev/null 2>&1 && make -s install >/dev/null)
fi
fetch wxwidgets3.2 "$wx_version"

# What the program uses: core, base, adv, aui, regex, PNG, the Windows graphics context. Left out:
# everything with another outside library (JPEG, TIFF, expat, curl, OpenGL) and the parts the program has
# no use for; precompiled headers (windows.h and the toolkit's own) make it several times faster, and -O1
# without debugging information builds quicker than the usual -O2: a program that waits on its reader and
# its user does not miss the difference.
mkdir -p "$work/build/wx"
(cd "$work/build/wx" && "$work/source/wxwidgets3.2/configure" --host=$host --build="$(gcc -dumpmachine)" \
    --prefix="$out" --with-msw --disable-shared --disable-tests --enable-pch \
    CC=$host-gcc-posix CXX=$host-g++-posix CFLAGS=-O1 CXXFLAGS=-O1 \
    --with-zlib=sys --with-libpng=sys --without-libjpeg --without-libtiff --without-expat \
    --without-liblzma --without-libcurl --without-opengl --with-regex=builtin \
    --disable-xrc --disable-html --disable-webview --disable-mediactrl --disable-stc --disable-richtext \
    --disable-propgrid --disable-ribbon --disable-webrequest --disable-svg --disable-debugreport \
    --disable-sockets --disable-ipc --disable-protocols --disable-url --disable-fs_inet \
    --disable-grid --disable-dataviewctrl --disable-calendar --disable-datepick --disable-timepick \
    --disable-treelist --disable-mdi --disable-mdidoc --disable-docview --disable-printarch \
    --disable-postscript --disable-help --disable-mshtmlhelp --disable-htmlhelp --disable-wizarddlg \
    --disable-joystick --disable-sound --disable-richtooltip --disable-taskbaricon --disable-notifmsg \
    --disable-graphics-d2d --disable-fswatcher --disable-secretstore --disable-dialupman \
    CPPFLAGS="-I$out/include" LDFLAGS="-L$out/lib" >"$work/configure.log" 2>&1 ||
    { tail -n 40 "$work/configure.log" >&2; exit 1; })
(cd "$work/build/wx" && make -s -j"$jobs" >"$work/make.log" 2>&1 && make -s install >>"$work/make.log" 2>&1) ||
    { tail -n 40 "$work/make.log" >&2; exit 1; }
touch "$out/.complete"
