#!/bin/sh
# Checks that the build made the product as it must be: a 32-bit Windows GUI
# program. Silent while the program does not exist yet.
set -eu
exe="$1/window/didezir.exe"
[ -f "$exe" ] || exit 0
info=$(i686-w64-mingw32-objdump -f -p "$exe")
echo "$info" | grep -q 'file format pei-i386' || { echo "didezir.exe is not 32-bit" >&2; exit 1; }
echo "$info" | grep -q 'Subsystem.*(Windows GUI)' || { echo "didezir.exe is not a GUI program" >&2; exit 1; }
echo "check-product: didezir.exe is a 32-bit Windows GUI program"
