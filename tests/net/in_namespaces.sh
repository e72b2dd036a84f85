#!/bin/sh
# Runs a client program and simulated printers in two private network
# namespaces joined by a veth pair, so broadcasts never leave them:
#   in_namespaces.sh BUILD_DIR PRINTERSIM SECONDS CLIENT [ARGS...] -- SIM_ARGS [-- SIM_ARGS ...]
# The client's namespace has 10.232.0.1/16, the printers' 10.232.0.2/16 and
# the addresses the simulators ask for. Each namespace runs its own Wine
# session with its own prefix. Everything is removed again, also on failure.
set -eu
build=$1 printersim=$2 seconds=$3
shift 3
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

n=0
while [ $# -gt 0 ]; do
    shift # the "--"
    sim_args=""
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do sim_args="$sim_args $1"; shift; done
    n=$((n + 1))
    # shellcheck disable=SC2086
    ip netns exec "$printer_ns" "$run" "$printer_prefix" "$printersim" --broadcast --no-tcp \
        --seconds "$seconds" $sim_args >"$logdir/sim$n.log" 2>&1 &
    sims="$sims $!"
    waited=0
    until grep -q ready "$logdir/sim$n.log" 2>/dev/null; do
        sleep 0.2
        waited=$((waited + 1))
        if [ $waited -gt 600 ]; then
            echo "in_namespaces: simulator $n did not start" >&2
            cat "$logdir/sim$n.log" >&2
            exit 1
        fi
    done
done

status=0
# shellcheck disable=SC2086
ip netns exec "$host_ns" "$run" "$host_prefix" "$client" $client_args || status=$?
exit $status
