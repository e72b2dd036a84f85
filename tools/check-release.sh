#!/bin/sh
# Checks a release archive's programs as a shop's PC will meet them:
#   tools/check-release.sh dist/didezir-VERSION-win32.zip
# Each program: PE32 for i386 (PE32+ for x86-64 in a -win64 archive), GUI
# for didezir.exe and console for the others, imports only from DLLs that
# come with Windows, no debug information but a link to its debug file, and
# a version resource that names VERSION, and ASLR and DEP asked for in its
# optional header (high-entropy ASLR too for x86-64), with its relocations
# kept so that the loader can move it. didezir.exe also carries its
# manifest (common controls v6, highestAvailable); README.txt has Windows
# line endings.
set -eu
zip=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
name=$(basename "$zip" .zip)
rest=${name#didezir-}
version=${rest%-*}
case "${rest##*-}" in
win32) arch=i686 format=pei-i386 ;;
win64) arch=x86_64 format=pei-x86-64 ;;
*) echo "check-release: $zip is not named didezir-VERSION-win32.zip" >&2; exit 2 ;;
esac
quad="$(echo "$version" | tr . ' ' | awk '{printf "%d, %d, %d, 0", $1, $2, $3}')"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$tmp"
dir="$tmp/$name"

failures=0
fail() {
    echo "check-release: $*" >&2
    failures=$((failures + 1))
}

# Everything msvcrt.dll included ships with every Windows the utility runs
# on; a MinGW run-time DLL (libstdc++, libgcc, libwinpthread) would not.
windows_dll() {
    case "$1" in
    kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | comctl32.dll | comdlg32.dll | \
        shell32.dll | ole32.dll | oleaut32.dll | ws2_32.dll | wsock32.dll | msvcrt.dll | \
        winspool.drv | setupapi.dll | iphlpapi.dll | version.dll | ntdll.dll | shlwapi.dll) return 0 ;;
    *) return 1 ;;
    esac
}

# DllCharacteristics of the optional header: 0x40 DYNAMIC_BASE (ASLR),
# 0x100 NX_COMPAT (DEP), 0x20 HIGH_ENTROPY_VA; file characteristic 0x1 is
# "relocations stripped", which leaves ASLR nothing to move the program with.
check_mitigations() {
    program=$1 headers=$2
    dllchars=$(echo "$headers" | sed -n 's/^DllCharacteristics[[:space:]]*\([0-9a-fA-F]*\)$/\1/p')
    filechars=$(echo "$headers" | sed -n 's/^Characteristics 0x\([0-9a-fA-F]*\)$/\1/p')
    dllchars=$((0x${dllchars:-0})) filechars=$((0x${filechars:-1}))
    [ $((dllchars & 0x40)) != 0 ] || fail "$program.exe lacks ASLR (no DYNAMIC_BASE)"
    [ $((dllchars & 0x100)) != 0 ] || fail "$program.exe lacks DEP (no NX_COMPAT)"
    [ "$arch" = i686 ] || [ $((dllchars & 0x20)) != 0 ] ||
        fail "$program.exe lacks high-entropy ASLR (no HIGH_ENTROPY_VA)"
    [ $((filechars & 0x1)) = 0 ] ||
        fail "$program.exe has its relocations stripped: ASLR cannot move it"
}

check_program() {
    exe=$1 program=$(basename "$1" .exe) subsystem=$2
    headers=$("$arch-w64-mingw32-objdump" -f -p -h "$exe")
    echo "$headers" | grep -q "file format $format\$" || fail "$program.exe is not $format"
    echo "$headers" | grep -q "^Subsystem.*($subsystem)" || fail "$program.exe is not a $subsystem program"
    for dll in $(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z'); do
        windows_dll "$dll" || fail "$program.exe needs $dll, which Windows does not bring"
    done
    if echo "$headers" | grep -q ' \.debug_'; then fail "$program.exe still carries debug information"; fi
    check_mitigations "$program" "$headers"
    echo "$headers" | grep -q ' \.gnu_debuglink' || fail "$program.exe does not name its debug file"

    resources=$("$arch-w64-mingw32-windres" --input-format=coff -O rc -i "$exe")
    for line in "FILEVERSION $quad" "PRODUCTVERSION $quad" "VALUE \"FileVersion\", \"$version\"" \
        "VALUE \"ProductVersion\", \"$version\"" "VALUE \"OriginalFilename\", \"$program.exe\""; do
        echo "$resources" | grep -qF "$line" || fail "$program.exe's version resource lacks: $line"
    done
    echo "check-release: $program.exe: $format, $subsystem, imports $(echo "$headers" |
        sed -n 's/^[[:space:]]*DLL Name: //p' | tr '\n' ' ')"
}

check_manifest() {
    exe=$1
    resources=$("$arch-w64-mingw32-windres" --input-format=coff -O rc -i "$exe")
    echo "$resources" | grep -q '^1 24 /\* RT_MANIFEST \*/' || { fail "didezir.exe has no manifest"; return; }
    # The manifest is the only resource held as plain 8-bit text.
    "$arch-w64-mingw32-windres" --input-format=coff -O res -i "$exe" -o "$tmp/didezir.res"
    manifest=$(tr -c '[:print:]\n' ' ' <"$tmp/didezir.res")
    echo "$manifest" | grep -q 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' ||
        fail "didezir.exe's manifest does not ask for common controls 6"
    echo "$manifest" | grep -q 'requestedExecutionLevel level="highestAvailable"' ||
        fail "didezir.exe's manifest does not ask for highestAvailable"
    echo "$manifest" | grep -q "version=\"$(echo "$quad" | tr -d ' ' | tr , .)\"" ||
        fail "didezir.exe's manifest does not name version $version"
}

for file in didezir.exe printersim.exe README.txt; do
    [ -f "$dir/$file" ] || fail "$file is missing"
done
for exe in "$dir"/*.exe; do
    case "$(basename "$exe")" in
    didezir.exe) check_program "$exe" "Windows GUI" && check_manifest "$exe" ;;
    *) check_program "$exe" "Windows CUI" ;;
    esac
done
if [ -f "$dir/README.txt" ]; then
    lines=$(tr -cd '\n' <"$dir/README.txt" | wc -c)
    crlf=$(grep -c "$(printf '\r')\$" "$dir/README.txt" || true)
    [ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] || fail "README.txt does not end every line in CR LF"
    grep -qF "$version" "$dir/README.txt" || fail "README.txt does not name version $version"
fi

[ "$failures" = 0 ] || { echo "check-release: $failures problems in $zip" >&2; exit 1; }
echo "check-release: $(basename "$zip") is as it must be ($(ls "$dir" | tr '\n' ' '))"
