#!/bin/sh
# Runs a client program and simulated printers in two private network
# namespaces joined by a veth pair, so broadcasts never leave them:
#   in_namespaces.sh BUILD_DIR PRINTERSIM CLIENT [ARGS...] -- SIM_ARGS [-- SIM_ARGS ...]
# The client's namespace has 10.232.0.1/16, the printers' 10.232.0.2/16 and
# the addresses the simulators ask for. Each namespace runs its own Wine
# session with its own prefix. The simulators live until the client has
# ended; everything is removed again, also on failure.
set -eu
build=$1 printersim=$2
shift 2
client=$1
shift
client_args=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do client_args="$client_args $1"; shift; done

tag=dz$$
host_ns=${tag}h printer_ns=${tag}p
host_prefix=$build/wineprefix-netns-client
printer_prefix=$build/wineprefix-netns-printers
root=$(cd "$(dirname "$0")/../.." && pwd)
run="$root/tools/wine-run.sh"
. "$root/tools/netns-pair.sh"
. "$root/tools/wait-for.sh"
logdir=$(mktemp -d)
sims=""

cleanup() {
    for pid in $sims; do kill "$pid" 2>/dev/null || true; done
    netns_pair_delete "$tag" "$host_prefix" "$printer_prefix"
    rm -rf "$logdir"
}
trap cleanup EXIT INT TERM

netns_pair_create "$tag"
# Addresses for the simulated printers: 10.232.1.0 to 10.232.4.255.
for c in 1 2 3 4; do
    for d in $(seq 0 255); do echo "addr add 10.232.$c.$d/32 dev ${tag}b"; done
done | ip -n "$printer_ns" -batch -

# Both Wine sessions are made (and on a fresh machine their prefixes too)
# before anything starts, so neither a simulator nor a test's clock waits on
# them.
ip netns exec "$printer_ns" "$run" "$printer_prefix" wineboot </dev/null >/dev/null 2>&1
ip netns exec "$host_ns" "$run" "$host_prefix" wineboot </dev/null >/dev/null 2>&1

# A simulator ends, printing its log, when its input ends: the script holds
# the one writer of this pipe until the client is done.
mkfifo "$logdir/stop"
exec 7<>"$logdir/stop"

n=0
while [ $# -gt 0 ]; do
    shift # the "--"
    sim_args=""
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do sim_args="$sim_args $1"; shift; done
    n=$((n + 1))
    # shellcheck disable=SC2086
    ip netns exec "$printer_ns" "$run" "$printer_prefix" "$printersim" --broadcast --no-tcp \
        $sim_args <"$logdir/stop" >"$logdir/sim$n.log" 2>&1 7>&- &
    sims="$sims $!"
    wait_ready "$logdir/sim$n.log" 120 "" "in_namespaces: simulator $n did not start" || exit 1
done

status=0
# shellcheck disable=SC2086
ip netns exec "$host_ns" "$run" "$host_prefix" "$client" $client_args 7>&- || status=$?

exec 7>&-
for pid in $sims; do
    wait_gone "$pid" 10
done
if [ $status -ne 0 ]; then
    for log in "$logdir"/sim*.log; do
        echo "in_namespaces: $log:" >&2
        grep -v 'datagram:' "$log" | head -20 >&2
    done
fi
exit $status
