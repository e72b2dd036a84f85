#!/bin/sh
# Installs what the machine needs, builds everything, runs every test and
# fuzzes the byte parsers for a minute:
#   tools/test.sh
# The product is the 32-bit didezir.exe. The tests run under Wine; where this
# machine's kernel cannot run Wine's 32-bit half, the same sources are built
# and tested as 64-bit Windows programs instead, and the 32-bit build is
# still made and checked.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"

test_arch=$("$root/tools/test-arch.sh")
echo "test.sh: tests run as $test_arch Windows programs"

cmake -S "$root" -B "$root/build/$test_arch" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$test_arch.cmake" >/dev/null
cmake --build "$root/build/$test_arch"
# Editors and clangd find the compile commands at the top of the tree.
ln -sf "build/$test_arch/compile_commands.json" "$root/compile_commands.json"

if [ "$test_arch" != i686 ]; then
    cmake -S "$root" -B "$root/build/i686" -G Ninja -DDIDEZIR_TESTS=OFF \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
    cmake --build "$root/build/i686"
fi
"$root/tools/check-product.sh" "$root/build/i686"

(cd "$root/build/$test_arch" && ctest --output-on-failure --timeout 900 -j2 "$@")

# The parsers of bytes from outside, natively under libFuzzer with the
# sanitizers, for a short fixed time each (tools/fuzz.sh runs them longer).
"$root/tools/fuzz.sh" 20

# The release archive, made twice from the same commit in two folders with
# nothing shared between the builds, each signed with a throw-away root's
# code-signing key made here: the signed archives must be the same to the
# byte, and so must the unsigned ones each run leaves in its work folder.
# dist/ gets the unsigned release; nothing signed with a throw-away key
# leaves the build tree.
release_start=$(date +%s)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/build/i686/CMakeCache.txt")
archive="didezir-$version-win32"
keys="$root/build/signing"
rm -rf "$keys"
"$root/tools/signing-test-certs.sh" "$keys"
sign="--sign-key $keys/ci-signer.key --sign-cert $keys/ci-signer.pem"
first="$root/build/release-i686" again="$root/build/release-again"
# shellcheck disable=SC2086 # options split at spaces
"$root/tools/release.sh" --work "$first" --dist "$first/signed" $sign
# The second from the PKCS#12 form of the same key, its password taken
# from the environment.
DIDEZIR_SIGN_PASSWORD=test "$root/tools/release.sh" --work "$again" --dist "$again/signed" \
    --sign-pkcs12 "$keys/ci-signer.p12"
for kind in signed unsigned; do
    for file in "$archive.zip" "$archive-debug.zip" SHA256SUMS; do
        cmp "$first/$kind/$file" "$again/$kind/$file"
    done
    echo "test.sh: the $kind $archive.zip, its debug zip and SHA256SUMS are the same to the byte from two folders"
done
"$root/tools/check-release.sh" --signed-by "$keys/ci-root.pem" "$first/signed/$archive.zip"
mkdir -p "$root/dist"
cp "$first/unsigned/$archive.zip" "$first/unsigned/$archive-debug.zip" \
    "$first/unsigned/SHA256SUMS" "$root/dist/"
"$root/tools/check-release.sh" "$root/dist/$archive.zip"
echo "test.sh: building, signing, comparing and checking the release took $(($(date +%s) - release_start)) s"

# Its programs, signed and unsigned, started from the unpacked folder.
# Where Wine cannot run 32-bit programs, the same release built and signed
# for x86_64 stands in for them.
smoke_start=$(date +%s)
if [ "$test_arch" = i686 ]; then
    "$root/tools/smoke-release.sh" "$first/signed/$archive.zip" "$root/build/i686"
    "$root/tools/smoke-release.sh" "$root/dist/$archive.zip" "$root/build/i686"
else
    echo "test.sh: 32-bit Wine cannot run here; starting the x86_64 build of the same release instead"
    stand_in="$root/build/release-x86_64"
    # shellcheck disable=SC2086 # options split at spaces
    "$root/tools/release.sh" --arch x86_64 --work "$stand_in" --dist "$stand_in/signed" $sign
    for kind in signed unsigned; do
        flags=""
        [ "$kind" = unsigned ] || flags="--signed-by $keys/ci-root.pem"
        # shellcheck disable=SC2086 # options split at spaces
        "$root/tools/check-release.sh" $flags "$stand_in/$kind/didezir-$version-win64.zip"
        "$root/tools/smoke-release.sh" "$stand_in/$kind/didezir-$version-win64.zip" "$root/build/$test_arch"
    done
fi
echo "test.sh: the release's smoke tests took $(($(date +%s) - smoke_start)) s"
