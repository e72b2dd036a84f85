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
