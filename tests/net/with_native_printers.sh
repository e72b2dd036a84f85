#!/bin/sh
# Runs a Windows client under Wine against one native simulator (a whole
# fleet, each printer on its own address with UDP 3289 and TCP 9100 of its
# own) in two private network namespaces joined by a veth pair, so the
# client's broadcasts never leave them:
#   with_native_printers.sh BUILD_DIR CLIENT [ARGS...] -- SIM_ARGS...
# The client's namespace has 10.232.0.1/16, the printers' 10.232.0.2/16 and
# 10.232.1.1 to 10.232.1.64. The simulator lives until the client has ended;
# everything is removed again, also on failure.
set -eu
build=$1
shift
client=$1
shift
client_args=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do client_args="$client_args $1"; shift; done
[ $# -gt 0 ] && shift # the "--"

tag=dzn$$
host_ns=${tag}h printer_ns=${tag}p
host_prefix=$build/wineprefix-netns-client
root=$(cd "$(dirname "$0")/../.." && pwd)
run="$root/tools/wine-run.sh"
. "$root/tools/netns-pair.sh"
. "$root/tools/wait-for.sh"
logdir=$(mktemp -d)
sim=""

cleanup() {
    [ -n "$sim" ] && kill "$sim" 2>/dev/null || true
    netns_pair_delete "$tag" "$host_prefix" /nonexistent
    rm -rf "$logdir"
}
trap cleanup EXIT INT TERM

# Wine's sockets live in the wineserver: one left running for this prefix
# in another namespace would carry the client's traffic there.
WINEPREFIX="$host_prefix" wineserver -k 2>/dev/null || true
netns_pair_create "$tag"
for d in $(seq 1 64); do echo "addr add 10.232.1.$d/32 dev ${tag}b"; done | ip -n "$printer_ns" -batch -
ip netns exec "$host_ns" "$run" "$host_prefix" wineboot </dev/null >/dev/null 2>&1

# The simulator ends, printing its log, when its input ends: the script
# holds the one writer of this pipe until the client is done.
mkfifo "$logdir/stop"
exec 7<>"$logdir/stop"
ip netns exec "$printer_ns" "$build/native-sim/printersim" "$@" <"$logdir/stop" \
    >"$logdir/sim.log" 2>&1 7>&- &
sim=$!
wait_ready "$logdir/sim.log" 30 "$sim" "with_native_printers: the simulator did not start" ||
    exit 1

status=0
# shellcheck disable=SC2086
ip netns exec "$host_ns" "$run" "$host_prefix" "$client" $client_args 7>&- || status=$?

exec 7>&-
wait_gone "$sim" 10
sim=""
if [ $status -ne 0 ]; then
    echo "with_native_printers: simulator log:" >&2
    grep -v 'datagram:' "$logdir/sim.log" | head -20 >&2
fi
exit $status
