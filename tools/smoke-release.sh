#!/bin/sh
# Starts the programs of a release archive under Wine from the unpacked
# folder: the window appears and closes, and each console program prints
# the version with --version.
#   tools/smoke-release.sh dist/didezir-VERSION-win32.zip TEST_BUILD_DIR
# TEST_BUILD_DIR is a build with the tests (it has window_smoke.exe and
# the Wine prefix), of the archive's architecture.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
zip=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
build=$(cd "$2" && pwd)
name=$(basename "$zip" .zip)
rest=${name#didezir-}
version=${rest%-*}

unpacked="$build/release-smoke"
rm -rf "$unpacked"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$unpacked"
dir="$unpacked/$name"
run() { "$root/tools/wine-run.sh" "$build/wineprefix" "$@"; }

cd "$dir"
for program in printersim didezir-cli; do
    [ -f "$program.exe" ] || continue
    said=$(run "$program.exe" --version | tr -d '\r')
    echo "smoke-release: $program.exe --version: $said"
    case "$said" in
    *"$version"*) ;;
    *) echo "smoke-release: $program.exe --version does not name $version" >&2; exit 1 ;;
    esac
done
# Wine finds the unpacked folder through its Z: drive, which is /.
run "$build/tests/release/window_smoke.exe" "Z:$(echo "$dir/didezir.exe" | tr / '\\')"
echo "smoke-release: the programs of $(basename "$zip") start and end under Wine"
