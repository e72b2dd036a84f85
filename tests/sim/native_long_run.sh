#!/bin/bash
# The native simulator runs as long as --seconds says, also past the 71
# minutes where a count of microseconds no longer fits 32 bits: 4295 s is
# the first whole second beyond, and a wrapped count would end the run
# after 33 ms.
#   native_long_run.sh NATIVE_PRINTERSIM
# Runs in a private network namespace with only its own loopback.
set -eu
sim=$1
. "$(dirname "$0")/../../tools/wait-for.sh"
ns=dzl$$
pid=""
log=$(mktemp)
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    ip netns del "$ns" 2>/dev/null || true
    rm -f "$log"
}
trap cleanup EXIT INT TERM
ip netns add "$ns"
ip -n "$ns" link set lo up
ip -n "$ns" addr add 127.0.0.2/32 dev lo
ip netns exec "$ns" "$sim" --seconds 4295 127.0.0.2 </dev/null >"$log" 2>&1 &
pid=$!
wait_ready "$log" 5 "" "native_long_run: the simulator is not ready yet" || true
sleep 1
if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid" && status=0 || status=$?
    pid=""
    echo "native_long_run: told to run 4295 s, the simulator ended within a second (status $status)" >&2
    exit 1
fi
echo "native_long_run: the simulator runs on"
