#!/usr/bin/env bash
# The Windows downloads: WINDOWS_BUILD/tempmon-<version>-windows-x64.zip with the three programs
# (tempmon.exe, tempmon-cli.exe, dravlink.dll) in one folder and the Windows guide (docs/windows.md) as
# README-Windows.txt (CR LF), and the installer tempmon-<version>-windows-x64-setup.exe of the same files
# (tools/windows/tempmon.nsi). The programs may need only DLLs of Windows itself and dravlink.dll: a DLL
# of the compiler or of a library built here would be missing on the user's computer, so it stops the zip.
#   tools/windows/make-zip.sh WINDOWS_BUILD
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
source_dir=$(cd "$here/../.." && pwd)
host=x86_64-w64-mingw32
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n "$version" ]] || { echo "make-zip: no project version in $build/CMakeCache.txt" >&2; exit 1; }
programs=(tempmon.exe tempmon-cli.exe dravlink.dll)

# The DLLs a program imports that come from the compiler or the cross-built libraries, not from Windows.
foreign_imports() {
    local dll name
    "$host-objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p' | while read -r dll; do
        name=${dll,,}
        [[ "$name" == dravlink.dll ]] && continue
        if compgen -G "/usr/$host/bin/$dll" >/dev/null || compgen -G "/usr/$host/lib/$dll" >/dev/null ||
            compgen -G "/usr/lib/gcc/$host/*/$dll" >/dev/null || [[ "$name" == lib*.dll ]]; then
            echo "$dll"
        fi
    done
}

stage=$(mktemp -d /tmp/tempmon-zip.XXXXXX)
trap 'rm -rf "$stage"' EXIT
folder=tempmon-$version-windows-x64
mkdir "$stage/$folder"
for program in "${programs[@]}"; do
    [[ -f "$build/bin/$program" ]] || { echo "make-zip: $build/bin/$program is not built" >&2; exit 1; }
    foreign=$(foreign_imports "$build/bin/$program")
    if [[ -n "$foreign" ]]; then
        echo "make-zip: $program needs DLLs that Windows does not have: $(echo $foreign)" >&2
        exit 1
    fi
    # Without the debugging sections: a tenth of the size.
    "$host-strip" -o "$stage/$folder/$program" "$build/bin/$program"
done
sed 's/$/\r/' "$source_dir/docs/windows.md" >"$stage/$folder/README-Windows.txt"
[[ -s "$stage/$folder/README-Windows.txt" ]] || { echo "make-zip: docs/windows.md is missing" >&2; exit 1; }
zip_file=$build/$folder.zip
rm -f "$zip_file"
(cd "$stage" && TZ=UTC zip -q -X -r "$zip_file" "$folder")
echo "make-zip: $zip_file"
# The installer of the same files.
setup=$build/$folder-setup.exe
rm -f "$setup"
makensis -V2 -DVERSION="$version" -DSTAGE="$stage/$folder" -DOUTFILE="$setup" "$here/tempmon.nsi" >/dev/null
echo "make-zip: $setup"
