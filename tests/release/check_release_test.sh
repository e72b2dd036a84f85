#!/bin/sh
# tools/check-release.sh passes a sound archive and names the fault of each
# broken one. The archives are made from this build's programs the way
# tools/release.sh makes them, then broken one way each:
#   check_release_test.sh SOURCE_DIR ARCH VERSION DIDEZIR PRINTERSIM NEEDS_DLL
set -eu
src=$1 arch=$2 version=$3 didezir=$4 printersim=$5 needs_dll=$6
platform=win32 other=win64
[ "$arch" = x86_64 ] && platform=win64 other=win32
objcopy=$arch-w64-mingw32-objcopy
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# The archive's folder as tools/release.sh fills it, made once.
mkdir -p "$tmp/sound" "$tmp/debug"
for exe in "$didezir" "$printersim"; do
    file=$(basename "$exe")
    "$objcopy" --only-keep-debug "$exe" "$tmp/debug/$file.debug"
    "$objcopy" --strip-all "$exe" "$tmp/sound/$file"
    (cd "$tmp/debug" && "$objcopy" --add-gnu-debuglink="$file.debug" "$tmp/sound/$file")
done
python3 "$src/tools/release-readme.py" "$src/docs/windows-readme.txt" "$version" \
    "$tmp/sound/README.txt" didezir.exe printersim.exe
sound_folder() {
    rm -rf "$tmp/pack"
    cp -r "$tmp/sound" "$tmp/pack"
}

# check CASE ARCHIVE_NAME EXPECTED: packs the folder as ARCHIVE_NAME.zip and
# checks it; EXPECTED is "pass" or a text the failure must name.
check() {
    zip="$tmp/$2.zip"
    rm -f "$zip"
    # shellcheck disable=SC2046 # one file per word
    python3 "$src/tools/release-zip.py" "$zip" "$2" 0 $(ls "$tmp/pack"/*)
    if output=$(sh "$src/tools/check-release.sh" "$zip" 2>&1); then status=0; else status=$?; fi
    if [ "$3" = pass ]; then
        [ "$status" = 0 ] && return
    elif [ "$status" != 0 ] && echo "$output" | grep -qF "$3"; then
        return
    fi
    echo "FAILED: $1: expected \"$3\", exit status $status, got:"
    echo "$output" | sed 's/^/    /'
    failures=$((failures + 1))
}

name="didezir-$version-$platform"

sound_folder
check "a sound archive" "$name" pass
check "programs of the other architecture" "didezir-$version-$other" "is not pei-"
check "another version in the name" "didezir-9.8.7-$platform" "lacks: FILEVERSION 9, 8, 7, 0"

sed 's/\r$//' "$tmp/pack/README.txt" >"$tmp/lf" && mv "$tmp/lf" "$tmp/pack/README.txt"
check "README.txt with Unix line ends" "$name" "README.txt does not end every line in CR LF"

sound_folder
cp "$didezir" "$tmp/pack/didezir.exe"
check "didezir.exe not stripped" "$name" "didezir.exe still carries debug information"

sound_folder
cp "$tmp/pack/printersim.exe" "$tmp/pack/didezir.exe"
check "a console program as didezir.exe" "$name" "didezir.exe is not a Windows GUI program"
check "no manifest in didezir.exe" "$name" "didezir.exe has no manifest"

sound_folder
cp "$needs_dll" "$tmp/pack/extra.exe"
check "a program that needs a DLL Windows lacks" "$name" "extra.exe needs libnot_windows.dll"

# unmitigate FILE WHAT: leaves the program's PE headers as a link without
# that mitigation would have: "aslr", "dep" and "high-entropy" clear their
# bit of the optional header's DllCharacteristics, "relocs" sets
# "relocations stripped" in the file header's Characteristics.
unmitigate() {
    python3 - "$1" "$2" <<'PY'
import struct, sys
path, what = sys.argv[1], sys.argv[2]
data = bytearray(open(path, "rb").read())
pe = struct.unpack_from("<I", data, 0x3C)[0]
file_characteristics = pe + 4 + 18
dll_characteristics = pe + 4 + 20 + 70  # the same place in PE32 and PE32+
offset = file_characteristics if what == "relocs" else dll_characteristics
value = struct.unpack_from("<H", data, offset)[0]
if what == "relocs":
    value |= 0x0001
else:
    value &= ~{"aslr": 0x0040, "dep": 0x0100, "high-entropy": 0x0020}[what]
struct.pack_into("<H", data, offset, value)
open(path, "wb").write(data)
PY
}

sound_folder
unmitigate "$tmp/pack/didezir.exe" aslr
check "didezir.exe without ASLR" "$name" "didezir.exe lacks ASLR"

sound_folder
unmitigate "$tmp/pack/printersim.exe" dep
check "printersim.exe without DEP" "$name" "printersim.exe lacks DEP"

sound_folder
unmitigate "$tmp/pack/didezir.exe" relocs
check "didezir.exe with its relocations stripped" "$name" "didezir.exe has its relocations stripped"

if [ "$arch" = x86_64 ]; then
    sound_folder
    unmitigate "$tmp/pack/didezir.exe" high-entropy
    check "didezir.exe without high-entropy ASLR" "$name" "didezir.exe lacks high-entropy ASLR"
fi

sound_folder
rm "$tmp/pack/printersim.exe"
check "printersim.exe left out" "$name" "printersim.exe is missing"

[ "$failures" = 0 ] || exit 1
echo "check_release_test: every case as expected"
