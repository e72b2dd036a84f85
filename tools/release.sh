#!/bin/sh
# Builds the release archive from the committed sources:
#   tools/release.sh [--arch i686|x86_64] [--work DIR] [--dist DIR]
#       [--sign-key KEY --sign-cert CERT | --sign-pkcs12 FILE]
#       [--pkcs11-module MODULE] [--timestamp URL]
# writes DIST/didezir-VERSION-win32.zip (the programs, stripped, and
# README.txt), DIST/didezir-VERSION-win32-debug.zip (their debug
# information) and their lines in DIST/SHA256SUMS. DIST defaults to dist/,
# the work folder to build/release-ARCH. x86_64 makes the -win64 archives of
# the same sources, which CI starts under Wine where Wine's 32-bit half
# cannot run.
#
# With a key the programs are signed with Authenticode before they are
# zipped (tools/release-sign.sh): KEY and CERT are a PEM key and its
# certificate chain, FILE a PKCS#12 file; with --pkcs11-module, KEY is the
# PKCS#11 URI of a key in a hardware token and CERT its chain. A password
# is read only from the environment variable DIDEZIR_SIGN_PASSWORD. The
# unsigned archives of the same build are then left in WORK/unsigned, with
# their own SHA256SUMS. --timestamp asks URL for a timestamp, which makes
# the signature outlive the certificate but the archive differ per run.
#
# Two runs from the same commit give byte-identical archives, whatever the
# folder: the sources come from git, not from the working tree; the build
# paths are mapped out of the debug information; every time stamp (PE
# headers, zip entries, the signing time) is the commit's time.
#
# A crash address from a shop's PC (an offset in didezir.exe) is read with
# the debug zip unpacked beside the program:
#   i686-w64-mingw32-addr2line -f -C -e didezir.exe.debug 0x<0x400000 + offset>
set -eu
. "$(dirname "$0")/sign-password.sh"

root=$(cd "$(dirname "$0")/.." && pwd)
arch=i686
work=""
dist="$root/dist"
sign_key="" sign_cert="" pkcs12="" pkcs11_module="" timestamp=""
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
while [ $# -gt 0 ]; do
    case "$1" in
    --arch) arch=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --dist) dist=$2; shift 2 ;;
    --sign-key) sign_key=$2; shift 2 ;;
    --sign-cert) sign_cert=$(absolute "$2"); shift 2 ;;
    --sign-pkcs12) sign_key=$(absolute "$2") pkcs12=yes; shift 2 ;;
    --pkcs11-module) pkcs11_module=$2; shift 2 ;;
    --timestamp) timestamp=$2; shift 2 ;;
    *) echo "usage: tools/release.sh [--arch i686|x86_64] [--work DIR] [--dist DIR]" \
        "[--sign-key KEY --sign-cert CERT | --sign-pkcs12 FILE] [--pkcs11-module MODULE]" \
        "[--timestamp URL]" >&2; exit 2 ;;
    esac
done
if [ -n "$sign_key" ] && [ -z "$pkcs12" ]; then
    [ -n "$sign_cert" ] || { echo "release: --sign-key needs --sign-cert" >&2; exit 2; }
    # A PEM key is a file; a PKCS#11 key is a URI for the token's module.
    [ -n "$pkcs11_module" ] || sign_key=$(absolute "$sign_key")
fi
[ -z "$pkcs12" ] || sign_cert=""
case "$arch" in
i686) platform=win32 ;;
x86_64) platform=win64 ;;
*) echo "release: unknown arch $arch" >&2; exit 2 ;;
esac
work=${work:-$root/build/release-$arch}

cd "$root"
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "release: uncommitted changes are not in the release; it is built from $(git rev-parse --short HEAD)" >&2
fi
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct HEAD)
export SOURCE_DATE_EPOCH

rm -rf "$work"
mkdir -p "$work/src" "$dist"
work=$(cd "$work" && pwd)
dist=$(cd "$dist" && pwd)
git archive --format=tar HEAD | tar -x -C "$work/src"

# No compiler cache: a release is compiled from nothing, every time.
map="-ffile-prefix-map=$work/src=/didezir -ffile-prefix-map=$work/build=/didezir/build"
cmake -S "$work/src" -B "$work/build" -G Ninja -DDIDEZIR_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDIDEZIR_RELEASE=ON \
    -DCMAKE_TOOLCHAIN_FILE="$work/src/cmake/mingw-$arch.cmake" \
    -DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER= \
    -DCMAKE_C_FLAGS="$map" -DCMAKE_CXX_FLAGS="$map" \
    -DCMAKE_EXE_LINKER_FLAGS="-Wl,--no-insert-timestamp" >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$work/build/CMakeCache.txt")
programs=$(cut -d' ' -f1 "$work/build/release-programs.txt")
# shellcheck disable=SC2086 # one target per word
cmake --build "$work/build" --target $programs

# The archive gets the programs without their debug information; the debug
# zip keeps it, and each program names its debug file (.gnu_debuglink) so
# a debugger finds it when the two are unpacked together.
mkdir -p "$work/pack" "$work/debug"
objcopy=$arch-w64-mingw32-objcopy
while read -r name path; do
    "$objcopy" --only-keep-debug "$path" "$work/debug/$name.exe.debug"
    "$objcopy" --strip-all "$path" "$work/pack/$name.exe"
    (cd "$work/debug" && "$objcopy" --add-gnu-debuglink="$name.exe.debug" "$work/pack/$name.exe")
done <"$work/build/release-programs.txt"

# shellcheck disable=SC2046 # one file per word
python3 "$root/tools/release-readme.py" "$work/src/docs/windows-readme.txt" "$version" \
    "$work/pack/README.txt" $(cd "$work/pack" && ls)

base="didezir-$version-$platform"
# archive DIR: zips the packed programs and the debug files into DIR and
# lists both in DIR/SHA256SUMS, keeping the lines of other archives there.
archive() {
    # shellcheck disable=SC2046 # one file per word
    python3 "$root/tools/release-zip.py" "$1/$base.zip" "$base" "$SOURCE_DATE_EPOCH" \
        $(ls "$work/pack"/*)
    # shellcheck disable=SC2046 # one file per word
    python3 "$root/tools/release-zip.py" "$1/$base-debug.zip" "$base" "$SOURCE_DATE_EPOCH" \
        $(ls "$work/debug"/*)
    touch "$1/SHA256SUMS"
    { grep -v -e "  $base.zip\$" -e "  $base-debug.zip\$" "$1/SHA256SUMS" || true
      (cd "$1" && sha256sum "$base.zip" "$base-debug.zip"); } | sort -k 2 >"$1/SHA256SUMS.part"
    mv "$1/SHA256SUMS.part" "$1/SHA256SUMS"
}

if [ -n "$sign_key" ]; then
    mkdir -p "$work/unsigned"
    archive "$work/unsigned"
    # shellcheck disable=SC2046 # one file per word
    DIDEZIR_SIGN_PASSWORD_FILE=$sign_password_file "$root/tools/release-sign.sh" \
        "$SOURCE_DATE_EPOCH" "$sign_key" "$sign_cert" "$pkcs11_module" "$timestamp" \
        $(ls "$work/pack"/*.exe)
    echo "release: the programs are signed, at the commit's time"
else
    echo "release: no signing key given: the programs are unsigned"
fi
archive "$dist"

for zip in "$dist/$base.zip" "$dist/$base-debug.zip"; do
    echo "release: $zip $(wc -c <"$zip") bytes, sha256 $(sha256sum "$zip" | cut -d' ' -f1)"
done
