#!/bin/sh
# Runs a Windows client under Wine on one subnet and one native simulator (a
# whole fleet, each printer with UDP 3289 and TCP 9100 of its own address)
# on another, the two joined by a router namespace (tools/netns-routed.sh):
#   in_routed_namespaces.sh BUILD_DIR [OPTIONS] CLIENT [ARGS...] -- SIM_ARGS...
# Options:
#   --drop-udp P        the router drops forwarded UDP with probability P
#   --sim-log-has ERE   after the run, a line of the simulator's log must
#                       match ERE (it prints what each printer received)
# The client has 10.233.0.1, the printers any of 10.234.1.0 to 10.234.7.255.
# Everything is removed again, also on failure.
set -eu
build=$1
shift
drop="" expects=""
while :; do
    case "$1" in
    --drop-udp) drop=$2; shift 2 ;;
    --sim-log-has) expects="$expects
$2"; shift 2 ;;
    *) break ;;
    esac
done
client=$1
shift
client_args=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do client_args="$client_args $1"; shift; done
[ $# -gt 0 ] && shift # the "--"

root=$(cd "$(dirname "$0")/../.." && pwd)
run="$root/tools/wine-run.sh"
. "$root/tools/netns-routed.sh"
tag=$(netns_routed_tag dr)
prefix=$build/wineprefix-netns-routed
logdir=$(mktemp -d)
sim=""

cleanup() {
    [ -n "$sim" ] && kill "$sim" 2>/dev/null || true
    netns_routed_delete "$tag" "$prefix"
    rm -rf "$logdir"
}
trap cleanup EXIT INT TERM

# One run at a time per prefix: Wine's sockets live in the wineserver, and a
# wineserver started in another run's namespace would carry this client's
# traffic there.
exec 9>"$prefix.run-lock"
flock 9
WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
netns_routed_create "$tag"
if [ -n "$drop" ]; then
    ip netns exec "${tag}r" iptables -A FORWARD -p udp -m statistic --mode random \
        --probability "$drop" -j DROP
fi
ip netns exec "${tag}h" "$run" "$prefix" wineboot </dev/null >/dev/null 2>&1 9>&-

# The simulator ends, printing its log, when its input ends: the script
# holds the one writer of this pipe until the client is done.
mkfifo "$logdir/stop"
exec 7<>"$logdir/stop"
ip netns exec "${tag}p" "$build/native-sim/printersim" "$@" <"$logdir/stop" \
    >"$logdir/sim.log" 2>&1 7>&- 9>&- &
sim=$!
waited=0
until grep -q ready "$logdir/sim.log" 2>/dev/null; do
    sleep 0.2
    waited=$((waited + 1))
    if [ $waited -gt 150 ] || ! kill -0 "$sim" 2>/dev/null; then
        echo "in_routed_namespaces: the simulator did not start" >&2
        cat "$logdir/sim.log" >&2
        exit 1
    fi
done

status=0
# shellcheck disable=SC2086
ip netns exec "${tag}h" "$run" "$prefix" "$client" $client_args 7>&- 9>&- || status=$?

exec 7>&-
waited=0
while kill -0 "$sim" 2>/dev/null && [ $waited -lt 100 ]; do
    sleep 0.1
    waited=$((waited + 1))
done
sim=""
echo "$expects" | while IFS= read -r ere; do
    [ -z "$ere" ] && continue
    if ! grep -Eq "$ere" "$logdir/sim.log"; then
        echo "in_routed_namespaces: no line of the simulator's log matches: $ere" >&2
        exit 1
    fi
done || status=1
if [ $status -ne 0 ]; then
    echo "in_routed_namespaces: simulator log:" >&2
    grep -v 'datagram:' "$logdir/sim.log" | head -40 >&2
fi
exit $status
