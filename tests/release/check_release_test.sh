#!/bin/sh
# tools/check-release.sh passes a sound archive and names the fault of each
# broken one. The archives are made from this build's programs the way
# tools/release.sh makes them, then broken one way each:
#   check_release_test.sh SOURCE_DIR ARCH VERSION DIDEZIR DIDEZIR_CLI PRINTERSIM
#       NEEDS_DLL NEEDS_VERSION NEEDS_COMCTL32 UNGUARDED
set -eu
src=$1 arch=$2 version=$3 didezir=$4 cli=$5 printersim=$6
needs_dll=$7 needs_version=$8 needs_comctl32=$9 unguarded=${10}
platform=win32 other=win64
[ "$arch" = x86_64 ] && platform=win64 other=win32
objcopy=$arch-w64-mingw32-objcopy
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# A throw-away root with its code-signing certificate, and another root.
"$src/tools/signing-test-certs.sh" "$tmp/keys" ci
"$src/tools/signing-test-certs.sh" "$tmp/keys" other
# A certificate as a company's would be: not marked as a test one.
openssl req -x509 -newkey rsa:2048 -nodes -days 30 -sha256 -subj "/O=Example Shop Ltd/CN=Example Shop Ltd" \
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
    -keyout "$tmp/keys/company-signer.key" -out "$tmp/keys/company-signer.pem" 2>/dev/null

# pack_program EXE NAME FOLDER: NAME.exe into FOLDER as tools/release.sh
# packs it, stripped and naming its debug file, kept in FOLDER-debug.
pack_program() {
    mkdir -p "$3" "$3-debug"
    "$objcopy" --only-keep-debug "$1" "$3-debug/$2.exe.debug"
    "$objcopy" --strip-all "$1" "$3/$2.exe"
    (cd "$3-debug" && "$objcopy" --add-gnu-debuglink="$2.exe.debug" "$3/$2.exe")
}
# The archive's folder as tools/release.sh fills it, made once.
for exe in "$didezir" "$cli" "$printersim"; do
    pack_program "$exe" "$(basename "$exe" .exe)" "$tmp/sound"
done
python3 "$src/tools/release-readme.py" "$src/docs/windows-readme.txt" "$version" \
    "$tmp/sound/README.txt" didezir.exe didezir-cli.exe printersim.exe
cp -r "$tmp/sound" "$tmp/signed"
cp -r "$tmp/sound-debug" "$tmp/signed-debug"
sign() {
    key=$1
    shift
    "$src/tools/release-sign.sh" 1700000000 "$tmp/keys/$key-signer.key" \
        "$tmp/keys/$key-signer.pem" "" "" "$@"
}
sign ci "$tmp/signed"/*.exe
# from_folder FOLDER: the folder (sound or signed) to break.
from_folder() {
    rm -rf "$tmp/pack" "$tmp/pack-debug"
    cp -r "$tmp/$1" "$tmp/pack"
    cp -r "$tmp/$1-debug" "$tmp/pack-debug"
}
sound_folder() { from_folder sound; }

# check CASE ARCHIVE_NAME EXPECTED [OPTION...]: packs the folder as
# ARCHIVE_NAME.zip with its debug zip and their SHA256SUMS, and checks it
# with the options; EXPECTED is "pass" or a text the failure must name.
check() {
    what=$1 base=$2 expected=$3
    shift 3
    rm -rf "$tmp/dist"
    mkdir "$tmp/dist"
    # shellcheck disable=SC2046 # one file per word
    python3 "$src/tools/release-zip.py" "$tmp/dist/$base.zip" "$base" 0 $(ls "$tmp/pack"/*)
    # The debug files rarely change from case to case, and zipping them
    # takes longest: a zip made once per content and name is reused.
    made="$tmp/debug-zips/$base-$(cat "$tmp/pack-debug"/* | sha256sum | cut -c 1-16).zip"
    if [ ! -f "$made" ]; then
        mkdir -p "$tmp/debug-zips"
        # shellcheck disable=SC2046 # one file per word
        python3 "$src/tools/release-zip.py" "$made" "$base" 0 $(ls "$tmp/pack-debug"/*)
    fi
    cp "$made" "$tmp/dist/$base-debug.zip"
    (cd "$tmp/dist" && sha256sum "$base.zip" "$base-debug.zip" >SHA256SUMS)
    [ -z "${after_sums:-}" ] || eval "$after_sums"
    if output=$(sh "$src/tools/check-release.sh" "$@" "$tmp/dist/$base.zip" 2>&1); then
        status=0
    else
        status=$?
    fi
    if [ "$expected" = pass ]; then
        [ "$status" = 0 ] && return
    elif [ "$status" != 0 ] && echo "$output" | grep -qF "$expected"; then
        return
    fi
    echo "FAILED: $what: expected \"$expected\", exit status $status, got:"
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

# Programs that import what the loader may take from beside them, or were
# built without the canaries.
for row in \
    "$needs_dll|needs libnot_windows.dll" \
    "$needs_version|needs version.dll, which is not one of the system's KnownDLLs" \
    "$needs_comctl32|needs comctl32.dll without a manifest that asks for common controls 6" \
    "$unguarded|was built without the stack protector"; do
    sound_folder
    pack_program "${row%%|*}" extra "$tmp/pack"
    check "extra.exe: ${row#*|}" "$name" "extra.exe ${row#*|}"
done
sound_folder
check "didezir.exe, importing comctl32.dll with common controls 6" "$name" pass
pack_program "$unguarded" printersim "$tmp/pack"
check "printersim.exe built without the stack protector" "$name" \
    "printersim.exe was built without the stack protector"

sound_folder
pack_program "$cli" didezir-cli "$tmp/pack"
"$arch-w64-mingw32-objcopy" --remove-section=.rsrc "$tmp/pack/didezir-cli.exe"
check "didezir-cli.exe without its manifest" "$name" "didezir-cli.exe has no manifest"

# manifest_says FILE FROM TO: the manifest text in the program changed in
# place, to a text of the same length.
manifest_says() {
    python3 - "$@" <<'PY'
import sys
path, old, new = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode()
data = open(path, "rb").read()
assert old in data and len(old) == len(new)
open(path, "wb").write(data.replace(old, new))
PY
}
sound_folder
manifest_says "$tmp/pack/didezir.exe" 'uiAccess="false"' 'uiAccess="true" '
check "didezir.exe asking for uiAccess" "$name" 'didezir.exe'"'"'s manifest does not say uiAccess="false"'
sound_folder
manifest_says "$tmp/pack/didezir-cli.exe" 'level="asInvoker"' 'level="asAdminXX"'
check "didezir-cli.exe asking for another level" "$name" \
    'didezir-cli.exe'"'"'s manifest does not ask for asInvoker'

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

sound_folder
after_sums='grep -v -- "-debug.zip" "$tmp/dist/SHA256SUMS" >"$tmp/sums" && mv "$tmp/sums" "$tmp/dist/SHA256SUMS"'
check "a missing SHA256SUMS entry" "$name" "SHA256SUMS has no entry for $name-debug.zip"
after_sums='printf x >>"$tmp/dist/$name.zip"'
check "an archive changed after its SHA256SUMS" "$name" "$name.zip does not match its SHA256SUMS entry"
after_sums='rm "$tmp/dist/SHA256SUMS"'
check "no SHA256SUMS" "$name" "SHA256SUMS is missing"
after_sums=""

# Signatures: checked against the throw-away root with --signed-by; without
# it a release must be all signed or all unsigned.
ci_root="$tmp/keys/ci-root.pem"
from_folder signed
check "a signed release" "$name" pass --signed-by "$ci_root"
check "a signed release, no root given" "$name" \
    "didezir.exe is signed by a throw-away test certificate (O = Didezir, OU = THROW-AWAY TEST CERTIFICATE, CN = Didezir throw-away code signing (ci))"
from_folder sound
sign company "$tmp/pack"/*.exe
check "a release signed by a certificate not marked as a test one, no root given" "$name" pass
sound_folder
check "an unsigned release against a root" "$name" "didezir.exe is not signed" --signed-by "$ci_root"

from_folder signed
cp "$tmp/sound/printersim.exe" "$tmp/pack/printersim.exe"
check "a release with one program unsigned" "$name" "printersim.exe is not signed" \
    --signed-by "$ci_root"
check "a release partly signed, no root given" "$name" "partly signed"

# change_byte FILE: one byte in the middle of the program's code changed.
change_byte() {
    python3 - "$1" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[len(data) // 3] ^= 0x01
open(sys.argv[1], "wb").write(data)
PY
}
from_folder signed
change_byte "$tmp/pack/didezir.exe"
check "a signed program with one byte changed" "$name" \
    "didezir.exe's signature does not verify against ci-root.pem" --signed-by "$ci_root"

from_folder signed
cp "$tmp/sound/didezir-cli.exe" "$tmp/pack/didezir-cli.exe"
sign other "$tmp/pack/didezir-cli.exe"
check "a program signed by another root" "$name" \
    "didezir-cli.exe's signature does not verify against ci-root.pem" --signed-by "$ci_root"

from_folder signed
printf 'appended after the signature' >>"$tmp/pack/printersim.exe"
check "data appended after a signature" "$name" \
    "printersim.exe holds 28 bytes after its signature" --signed-by "$ci_root"

[ "$failures" = 0 ] || exit 1
echo "check_release_test: every case as expected"
