#!/bin/bash
# The native simulator outlives a client that hangs up while a printer is
# still sending (a worker ended mid-Get, a run stopped): the printer answers
# the next client.
#   native_peer_gone.sh NATIVE_PRINTERSIM
# Runs in a private network namespace with only its own loopback.
set -eu
sim=$1
. "$(dirname "$0")/../../tools/wait-for.sh"
ns=dzs$$
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    ip netns del "$ns" 2>/dev/null || true
}
trap cleanup EXIT INT TERM
ip netns add "$ns"
ip -n "$ns" link set lo up
ip -n "$ns" addr add 127.0.0.2/32 dev lo
log=$(mktemp)
trap 'cleanup; rm -f "$log"' EXIT
ip netns exec "$ns" "$sim" --seconds 60 --fault trickle 127.0.0.2 </dev/null \
    >"$log" 2>&1 &
pid=$!
# Not ready in time: the checks below tell what went wrong.
wait_ready "$log" 5 "" "native_peer_gone: the simulator is not ready yet" || true

# Identify, enter setup, read the model: a reply the printer sends slowly.
# A printf format: the bytes hold NULs, which no shell variable can.
ask='\x10\x14\x12\x00\x03\x1d\x28\x45\x03\x00\x01\x49\x4e\x1d\x28\x45\x02\x00\x06\x7f'
hang_up() { # address: sends the request and goes at once
    ip netns exec "$ns" bash -c "exec 3<>/dev/tcp/$1/9100; printf \"\$2\" >&3" - "$1" "$ask"
}
first_byte() { # address: the first byte of the reply, in hex
    ip netns exec "$ns" timeout 5 bash -c \
        "exec 3<>/dev/tcp/$1/9100; printf \"\$2\" >&3; head -c 1 <&3 | od -An -tx1" - "$1" "$ask"
}

hang_up 127.0.0.2
hang_up 127.0.0.2
sleep 3
if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid" || echo "native_peer_gone: the simulator ended with status $?" >&2
    pid=""
    exit 1
fi
reply=$(first_byte 127.0.0.2 || true)
[ -n "$reply" ] || { echo "native_peer_gone: the printer no longer answers" >&2; exit 1; }
echo "native_peer_gone: the simulator lives on and answers ($reply)"
