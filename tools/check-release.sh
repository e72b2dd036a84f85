#!/bin/sh
# Checks a release archive's programs as a shop's PC will meet them:
#   tools/check-release.sh [--signed-by ROOT.pem] dist/didezir-VERSION-win32.zip
# The archive and its debug zip must match their lines in SHA256SUMS beside
# them. Each program: PE32 for i386 (PE32+ for x86-64 in a -win64 archive),
# GUI for didezir.exe and console for the others, imports only from the
# system's KnownDLLs (comctl32.dll only with a manifest that asks for common
# controls 6), no debug information but a link to its debug file, canary
# checks of the stack protector in its code, a version resource that names
# VERSION, and ASLR and DEP asked for in its optional header (high-entropy
# ASLR too for x86-64), with its relocations kept so that the loader can
# move it. didezir.exe carries its manifest (common controls v6,
# highestAvailable) and didezir-cli.exe its own (asInvoker), neither with
# uiAccess; README.txt has Windows line endings.
# With --signed-by every program must carry an Authenticode signature
# (SHA-256) whose chain ends in ROOT.pem, whose digest matches the file and
# after which the file holds nothing. Without it, the programs may be all
# unsigned or all signed, never some of each, and never signed by a
# certificate that tools/signing-test-certs.sh marked as a test one.
# Works with the osslsigncode of Debian 12 (2.5) and later ones.
set -eu
root_ca=""
if [ "${1:-}" = --signed-by ]; then
    root_ca=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
    shift 2
fi
[ $# = 1 ] || { echo "usage: tools/check-release.sh [--signed-by ROOT.pem] ARCHIVE.zip" >&2; exit 2; }
zip=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
name=$(basename "$zip" .zip)
debug_zip=$(dirname "$zip")/$name-debug.zip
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
unzip_to() { python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$1" "$2"; }
unzip_to "$zip" "$tmp"
dir="$tmp/$name"
mkdir -p "$tmp/debug"
[ ! -f "$debug_zip" ] || unzip_to "$debug_zip" "$tmp/debug"
debug_dir="$tmp/debug/$name"

failures=0
fail() {
    echo "check-release: $*" >&2
    failures=$((failures + 1))
}

# The libraries the loader takes only from the system folder, whatever lies
# beside the program: the KnownDLLs that every Windows from Vista to 11
# lists, and ntdll.dll, which is always mapped first. Any other import is
# searched for in the program's own folder first, where a user who can
# write there plants a library that then runs with the program's rights.
known_dll() {
    case "$1" in
    advapi32.dll | comdlg32.dll | gdi32.dll | imagehlp.dll | imm32.dll | kernel32.dll | \
        msctf.dll | msvcrt.dll | normaliz.dll | nsi.dll | ntdll.dll | ole32.dll | oleaut32.dll | \
        psapi.dll | setupapi.dll | shell32.dll | shlwapi.dll | user32.dll | wldap32.dll | \
        ws2_32.dll) return 0 ;;
    *) return 1 ;;
    esac
}

# The text of a program's manifest; empty when it has none. The manifest
# is the only resource held as plain 8-bit text.
manifest_of() {
    resources=$("$arch-w64-mingw32-windres" --input-format=coff -O rc -i "$1" 2>/dev/null) || return 0
    echo "$resources" | grep -q '^1 24 /\* RT_MANIFEST \*/' || return 0
    "$arch-w64-mingw32-windres" --input-format=coff -O res -i "$1" -o "$tmp/resources.res"
    tr -c '[:print:]\n' ' ' <"$tmp/resources.res"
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
    # A file objdump cannot read fails the checks below, not this script.
    headers=$("$arch-w64-mingw32-objdump" -f -p -h "$exe" 2>&1) || true
    echo "$headers" | grep -q "file format $format\$" || fail "$program.exe is not $format"
    echo "$headers" | grep -q "^Subsystem.*($subsystem)" || fail "$program.exe is not a $subsystem program"
    for dll in $(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z'); do
        if [ "$dll" = comctl32.dll ]; then
            manifest_of "$exe" | grep -q 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' ||
                fail "$program.exe needs comctl32.dll without a manifest that asks for common controls 6"
        else
            known_dll "$dll" || fail "$program.exe needs $dll, which is not one of the system's KnownDLLs"
        fi
    done
    if echo "$headers" | grep -q ' \.debug_'; then fail "$program.exe still carries debug information"; fi
    check_mitigations "$program" "$headers"
    check_stack_protector "$exe"
    echo "$headers" | grep -q ' \.gnu_debuglink' || fail "$program.exe does not name its debug file"

    resources=$("$arch-w64-mingw32-windres" --input-format=coff -O rc -i "$exe" 2>&1) || true
    for line in "FILEVERSION $quad" "PRODUCTVERSION $quad" "VALUE \"FileVersion\", \"$version\"" \
        "VALUE \"ProductVersion\", \"$version\"" "VALUE \"OriginalFilename\", \"$program.exe\""; do
        echo "$resources" | grep -qF "$line" || fail "$program.exe's version resource lacks: $line"
    done
    echo "check-release: $program.exe: $format, $subsystem, imports $(echo "$headers" |
        sed -n 's/^[[:space:]]*DLL Name: //p' | tr '\n' ' ')"
}

# The stack protector shows as calls to __stack_chk_fail from the canary
# checks in the code. The stripped program has no symbols, so the address
# comes from its debug file. The function alone proves nothing: the checked
# buffer calls of _FORTIFY_SOURCE link the same run-time object.
check_stack_protector() {
    exe=$1 program=$(basename "$1" .exe)
    debug="$debug_dir/$program.exe.debug"
    [ -f "$debug" ] || { fail "$program.exe has no debug file in $(basename "$debug_zip")"; return; }
    address=$("$arch-w64-mingw32-nm" "$debug" | sed -n 's/^0*\([0-9a-f]*\) T _\{0,1\}__stack_chk_fail$/\1/p' | head -n 1)
    calls=0
    [ -z "$address" ] || calls=$("$arch-w64-mingw32-objdump" -d --no-show-raw-insn "$exe" |
        grep -cE "[[:space:]](call|jmp)[lq]?[[:space:]]+(0x)?0*$address( |\$)" || true)
    [ "$calls" -gt 0 ] || fail "$program.exe was built without the stack protector (no canary checks)"
}

# MANIFEST_LEVEL is the requestedExecutionLevel the program must ask for.
check_manifest() {
    exe=$1 program=$(basename "$1" .exe) level=$2
    manifest=$(manifest_of "$exe")
    [ -n "$manifest" ] || { fail "$program.exe has no manifest"; return; }
    echo "$manifest" | grep -q "requestedExecutionLevel[^>]*level=\"$level\"" ||
        fail "$program.exe's manifest does not ask for $level"
    echo "$manifest" | grep -q 'requestedExecutionLevel[^>]*uiAccess="false"' ||
        fail "$program.exe's manifest does not say uiAccess=\"false\""
    [ "$program" = didezir ] || return 0
    echo "$manifest" | grep -q 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' ||
        fail "didezir.exe's manifest does not ask for common controls 6"
    echo "$manifest" | grep -q "version=\"$(echo "$quad" | tr -d ' ' | tr , .)\"" ||
        fail "didezir.exe's manifest does not name version $version"
}

# Prints "OFFSET SIZE LENGTH": where the certificate table lies (the
# security entry of the data directories; 0 0 when unsigned) and the file's
# length.
signature_place() {
    python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
pe = struct.unpack_from("<I", data, 0x3C)[0]
optional = pe + 24
magic = struct.unpack_from("<H", data, optional)[0]
directories = optional + (96 if magic == 0x10B else 112)
offset, size = struct.unpack_from("<II", data, directories + 4 * 8)
print(offset, size, len(data))
PY
}

is_signed() {
    set -- $(signature_place "$1")
    [ "$2" != 0 ]
}

# Prints the subject and issuer lines of the certificates a program's
# signature carries.
signature_certificates() {
    set -- "$1" $(signature_place "$1")
    # WIN_CERTIFICATE: its length, revision and type, then the PKCS#7 bytes.
    python3 - "$1" "$2" "$tmp/signature.p7" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
offset = int(sys.argv[2])
length = struct.unpack_from("<I", data, offset)[0]
open(sys.argv[3], "wb").write(data[offset + 8:offset + length])
PY
    openssl pkcs7 -inform DER -in "$tmp/signature.p7" -print_certs -noout 2>/dev/null
}

# The mark that tools/signing-test-certs.sh gives its certificates.
test_mark="OU = THROW-AWAY TEST CERTIFICATE"

check_not_test_signed() {
    exe=$1 program=$(basename "$1" .exe)
    if ! certificates=$(signature_certificates "$exe") || [ -z "$certificates" ]; then
        fail "$program.exe's signature holds no certificate that can be read"
    elif echo "$certificates" | grep -qF "$test_mark"; then
        fail "$program.exe is signed by a throw-away test certificate" \
            "($(echo "$certificates" | sed -n 's/^subject=//p' | head -n 1));" \
            "only --signed-by its root accepts it"
    fi
}

# osslsigncode 2.6 and later fetch the revocation lists that certificates
# name unless told not to; Debian 12's 2.5 never fetches them and does not
# know the option.
no_fetch_option() {
    if osslsigncode --help 2>&1 | grep -q -- '-ignore-cdp'; then
        echo "-ignore-cdp"
    fi
}

check_signature() {
    exe=$1 program=$(basename "$1" .exe)
    set -- $(signature_place "$exe")
    [ "$2" != 0 ] || { fail "$program.exe is not signed"; return; }
    [ $(($1 + $2)) = "$3" ] ||
        fail "$program.exe holds $(($3 - $1 - $2)) bytes after its signature, outside what it signs"
    # No network: no revocation lists are fetched.
    # shellcheck disable=SC2086 # no word, or the option
    if ! said=$(osslsigncode verify -CAfile "$root_ca" $no_fetch -in "$exe" 2>&1); then
        fail "$program.exe's signature does not verify against $(basename "$root_ca"): $(echo "$said" |
            grep -E 'verification: failed|digest|Failed|rror' | head -n 3 | tr '\n' ' ')"
        return
    fi
    echo "$said" | grep -q '^Message digest algorithm *: SHA256' ||
        fail "$program.exe's signature is not SHA-256"
}

check_sums() {
    sums="$(dirname "$zip")/SHA256SUMS"
    [ -f "$sums" ] || { fail "SHA256SUMS is missing beside $(basename "$zip")"; return; }
    for file in "$zip" "$debug_zip"; do
        [ -f "$file" ] || { fail "$(basename "$file") is missing"; continue; }
        listed=$(awk -v f="$(basename "$file")" '$2 == f || $2 == "*" f { print $1 }' "$sums")
        [ -n "$listed" ] || { fail "SHA256SUMS has no entry for $(basename "$file")"; continue; }
        [ "$listed" = "$(sha256sum "$file" | cut -d' ' -f1)" ] ||
            fail "$(basename "$file") does not match its SHA256SUMS entry"
    done
}

check_sums
for file in didezir.exe didezir-cli.exe printersim.exe README.txt; do
    [ -f "$dir/$file" ] || fail "$file is missing"
done
signed="" unsigned=""
no_fetch=""
[ -z "$root_ca" ] || no_fetch=$(no_fetch_option)
for exe in "$dir"/*.exe; do
    case "$(basename "$exe")" in
    didezir.exe) check_program "$exe" "Windows GUI" && check_manifest "$exe" highestAvailable ;;
    didezir-cli.exe) check_program "$exe" "Windows CUI" && check_manifest "$exe" asInvoker ;;
    *) check_program "$exe" "Windows CUI" ;;
    esac
    if [ -n "$root_ca" ]; then
        check_signature "$exe"
    elif is_signed "$exe"; then
        signed="$signed $(basename "$exe")"
        check_not_test_signed "$exe"
    else
        unsigned="$unsigned $(basename "$exe")"
    fi
done
[ -z "$signed" ] || [ -z "$unsigned" ] ||
    fail "partly signed: signed:$signed; unsigned:$unsigned"
if [ -f "$dir/README.txt" ]; then
    lines=$(tr -cd '\n' <"$dir/README.txt" | wc -c)
    crlf=$(grep -c "$(printf '\r')\$" "$dir/README.txt" || true)
    [ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] || fail "README.txt does not end every line in CR LF"
    grep -qF "$version" "$dir/README.txt" || fail "README.txt does not name version $version"
fi

[ "$failures" = 0 ] || { echo "check-release: $failures problems in $zip" >&2; exit 1; }
echo "check-release: $(basename "$zip") is as it must be ($(ls "$dir" | tr '\n' ' '))"
