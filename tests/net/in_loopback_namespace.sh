#!/bin/sh
# Runs a test program in a private network namespace that has only its own
# loopback, so the fixed ports of the printer protocols (9100, 3289) never
# meet another run's simulated printers:
#   in_loopback_namespace.sh BUILD_DIR [--etc FILE NAME]... PROGRAM [ARGS...]
# --etc puts FILE in the place of /etc/NAME for the program alone (a mount
# namespace of its own; the machine's file is never touched): Wine resolves
# host names through the system's resolver, which reads /etc/hosts and
# /etc/resolv.conf. With no route out of the namespace no query leaves it.
# The namespace gets its own Wine session and prefix; both go at the end.
set -eu
build=$1
shift
binds=""
while [ "${1:-}" = "--etc" ]; do
    binds="$binds mount --bind '$2' '/etc/$3' &&"
    shift 3
done
ns=dzl$$
# A prefix per program: a Wine session lives in the namespace that started
# it, so two programs sharing a prefix would share one namespace's sockets.
prefix=$build/wineprefix-netns-$(basename "$1" .exe)
root=$(cd "$(dirname "$0")/../.." && pwd)

cleanup() {
    ip netns exec "$ns" env WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    ip netns del "$ns" 2>/dev/null || true
}
trap cleanup EXIT INT TERM

ip netns add "$ns"
ip -n "$ns" link set lo up
# Each simulated printer's address is an address of its own on lo. Wine binds
# a UDP socket to the wildcard address, so a printer's answers carry the
# address the kernel picks as source: the printer's own only when it is
# configured, else 127.0.0.1, and the client rightly ignores answers that
# do not come from the printer it asked.
for d in $(seq 2 254); do echo "addr add 127.0.0.$d/32 dev lo"; done | ip -n "$ns" -batch -
if [ -n "$binds" ]; then
    # shellcheck disable=SC2016
    ip netns exec "$ns" unshare -m sh -c "$binds"' exec "$@"' sh "$root/tools/wine-run.sh" \
        "$prefix" "$@"
else
    ip netns exec "$ns" "$root/tools/wine-run.sh" "$prefix" "$@"
fi
