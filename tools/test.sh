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
# nothing shared between the builds: the two must be the same to the byte.
release_start=$(date +%s)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/build/i686/CMakeCache.txt")
archive="didezir-$version-win32"
again="$root/build/release-again"
"$root/tools/release.sh" --work "$root/build/release-i686" --dist "$root/dist"
"$root/tools/release.sh" --work "$again" --dist "$again/dist"
for zip in "$archive.zip" "$archive-debug.zip"; do
    cmp "$root/dist/$zip" "$again/dist/$zip"
    echo "test.sh: $zip is the same to the byte from two folders"
done
"$root/tools/check-release.sh" "$root/dist/$archive.zip"

# Its programs started from the unpacked folder. Where Wine cannot run
# 32-bit programs, the same release built for x86_64 stands in for them.
if [ "$test_arch" = i686 ]; then
    "$root/tools/smoke-release.sh" "$root/dist/$archive.zip" "$root/build/i686"
else
    echo "test.sh: 32-bit Wine cannot run here; starting the x86_64 build of the same release instead"
    stand_in="$root/build/release-x86_64"
    "$root/tools/release.sh" --arch x86_64 --work "$stand_in" --dist "$stand_in/dist"
    "$root/tools/check-release.sh" "$stand_in/dist/didezir-$version-win64.zip"
    "$root/tools/smoke-release.sh" "$stand_in/dist/didezir-$version-win64.zip" "$root/build/$test_arch"
fi
echo "test.sh: the release, its checks and its smoke test took $(($(date +%s) - release_start)) s"
