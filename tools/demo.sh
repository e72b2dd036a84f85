#!/bin/sh
# Runs the utility against a simulated printer:
#   tools/demo.sh
# The utility and the printer each live in a private network namespace, joined
# by a veth pair, so the utility's discovery broadcast reaches the simulated
# printer and nothing else. Where there is a display (DISPLAY is set) the
# window opens: press "Add Port", pick the "Ethernet" tab (the search finds the
# printer at 10.232.0.2), OK, then Get, Set or Print Test. Without a display
# the fleet tool (didezir-cli.exe) runs the same search and conversations on
# the console. Needs root for the namespaces.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
arch=$("$root/tools/test-arch.sh")
build="$root/build/$arch"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" >/dev/null
cmake --build "$build" --target didezir native_printersim didezir-cli

run="$root/tools/wine-run.sh"
. "$root/tools/netns-pair.sh"
. "$root/tools/wait-for.sh"
tag=dzdemo$$
app_ns=${tag}h printer_ns=${tag}p
app_prefix=$build/wineprefix-demo
printer_prefix=$build/wineprefix-demo-printer
work=$(mktemp -d)
simlog=$work/printer.log
sim=""

cleanup() {
    [ -n "$sim" ] && kill "$sim" 2>/dev/null || true
    netns_pair_delete "$tag" "$app_prefix" "$printer_prefix"
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

netns_pair_create "$tag"

echo "demo: starting a simulated printer at 10.232.0.2"
# The simulator ends, printing its log, when a line arrives on its input.
mkfifo "$work/stop"
# The native simulator: under Wine a printer could not answer from its own
# address and port, which the utility checks.
ip netns exec "$printer_ns" "$build/native-sim/printersim" \
    --broadcast 10.232.0.2 <"$work/stop" >"$simlog" 2>&1 &
sim=$!
exec 3>"$work/stop"
wait_ready "$simlog" 120 "" "demo: the simulated printer did not start" || exit 1

if [ -n "${DISPLAY:-}" ]; then
    echo "demo: opening the utility's window"
    ip netns exec "$app_ns" env WINE_GRAPHICS=x11 DISPLAY="$DISPLAY" \
        "$run" "$app_prefix-x11" "$build/window/didezir.exe" || true
else
    echo "demo: no display; running the conversations with the fleet tool"
    cli() {
        echo
        echo "\$ didezir-cli $*"
        ip netns exec "$app_ns" "$run" "$app_prefix" "$build/cli/didezir-cli.exe" "$@" || true
    }
    cli discover
    cli get 10.232.0.2
    cli print-test 10.232.0.2
    echo "(Set waits 75 s while the printer restarts)"
    cli set --model III 10.232.0.2
    cli get --json 10.232.0.2
fi

echo >&3
wait "$sim" 2>/dev/null || true
sim=""
echo
echo "demo: what the simulated printer received and printed:"
grep -v '^ready' "$simlog" || true
