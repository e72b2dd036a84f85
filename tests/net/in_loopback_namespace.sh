#!/bin/sh
# Runs a test program in a private network namespace that has only its own
# loopback, so the fixed ports of the printer protocols (9100, 3289) never
# meet another run's simulated printers:
#   in_loopback_namespace.sh BUILD_DIR PROGRAM [ARGS...]
# The namespace gets its own Wine session and prefix; both go at the end.
set -eu
build=$1
shift
ns=dzl$$
prefix=$build/wineprefix-netns-loopback
root=$(cd "$(dirname "$0")/../.." && pwd)

cleanup() {
    ip netns exec "$ns" env WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    ip netns del "$ns" 2>/dev/null || true
}
trap cleanup EXIT INT TERM

ip netns add "$ns"
ip -n "$ns" link set lo up
ip netns exec "$ns" "$root/tools/wine-run.sh" "$prefix" "$@"
