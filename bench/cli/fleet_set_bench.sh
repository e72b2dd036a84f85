#!/bin/sh
# Benchmark (figures, not pass/fail): a Set of 1, 10 and 50 simulated
# printers with didezir-cli.exe, the wall time of each against one Set, and
# the CPU spent during the 75 s wait by the tool (parent and workers) and by
# the Wine session's wineserver, which does the system's part of their work
# (waits, messages, sockets): the two together are what the fleet costs.
#   bench/cli/fleet_set_bench.sh BUILD_DIR [COUNTS...]
# The printers are one native simulator in a private namespace, the tool
# runs under Wine in another; both namespaces are removed at the end.
set -eu
build=$1
shift
counts=${*:-1 10 50}
root=$(cd "$(dirname "$0")/../.." && pwd)
run="$root/tools/wine-run.sh"
. "$root/tools/netns-pair.sh"
tag=dzb$$
host_ns=${tag}h printer_ns=${tag}p
prefix=$build/wineprefix-bench-fleet
cli=$build/cli/didezir-cli.exe
work=$(mktemp -d)
sim=""

cleanup() {
    [ -n "$sim" ] && kill "$sim" 2>/dev/null || true
    netns_pair_delete "$tag" "$prefix" /nonexistent
    rm -rf "$work"
}
trap cleanup EXIT
# A signal ends the run (the EXIT trap then cleans up) rather than only
# cleaning up and going on.
trap "exit 1" INT TERM

# Wine's sockets live in the wineserver: one left running for this prefix
# in another namespace would carry the tool's traffic there.
WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
netns_pair_create "$tag"
for d in $(seq 1 64); do echo "addr add 10.232.1.$d/32 dev ${tag}b"; done | ip -n "$printer_ns" -batch -
ip netns exec "$printer_ns" "$build/native-sim/printersim" --seconds 86400 --restart-ms 3000 --count 64 10.232.1.1 \
    </dev/null >"$work/sim.log" 2>&1 &
sim=$!
# A first run starts the prefix's Wine session, so no figure pays for it.
ip netns exec "$host_ns" "$run" "$prefix" "$cli" --version >/dev/null

# Under Wine the tool's own process shows the path it was started with, its
# workers their Windows path: Z: and backslashes.
windows_cli="Z:$(echo "$cli" | tr / '\\')"

# "pid ticks" (user + system) of the prefix's wineserver. Only the bench's
# own programs run in this prefix.
wineserver_ticks() {
    for pid in $(pgrep wineserver); do
        (tr '\0' '\n' <"/proc/$pid/environ") 2>/dev/null | grep -qx "WINEPREFIX=$prefix" || continue
        awk '{print $1, $14 + $15}' "/proc/$pid/stat" 2>/dev/null || true
    done
}

workers_running() {
    grep -l -a -F "$windows_cli" /proc/[0-9]*/cmdline 2>/dev/null | wc -l
}

# "pid ticks" (user + system) for every process of this tool run (and the
# shell that started it, which spends nothing meanwhile).
tool_ticks() {
    for cmdline in $(grep -l -a -F -e "$cli" -e "$windows_cli" /proc/[0-9]*/cmdline 2>/dev/null); do
        pid=${cmdline#/proc/}
        pid=${pid%/cmdline}
        awk '{print $1, $14 + $15}' "/proc/$pid/stat" 2>/dev/null || true
    done
}

# Ticks spent between two samples of "pid ticks" lines: each process's own
# difference, so one that came or went between them counts only for what it
# spent in between.
ticks_delta() {
    awk 'NR == FNR { before[$1] = $2; next } { total += $2 - before[$1] } END { print total + 0 }' \
        "$1" "$2"
}

model=III
window=35
one="" one_fleet=""
for n in $counts; do
    targets=$(seq 1 "$n" | sed 's/^/10.232.1./' | tr '\n' ' ')
    start=$(date +%s.%N)
    ip netns exec "$host_ns" "$run" "$prefix" "$cli" set --model $model --json --parallel 64 \
        $targets >"$work/out" 2>"$work/err" &
    tool=$!
    # The wait begins once a worker has started and talked to its printer
    # (how long that takes depends on the machine's load) and lasts 75 s;
    # sample 35 s of it from 20 s after the last worker came, so no start-up
    # is counted as waiting.
    waited=0
    while [ "$(workers_running)" -lt "$n" ] && [ $waited -lt 600 ] &&
        kill -0 "$tool" 2>/dev/null; do
        sleep 0.2
        waited=$((waited + 1))
    done
    sleep 20
    tool_ticks >"$work/ticks0"
    wineserver_ticks >"$work/server0"
    sleep $window
    tool_ticks >"$work/ticks1"
    wineserver_ticks >"$work/server1"
    wait "$tool" || true
    end=$(date +%s.%N)
    wall=$(awk "BEGIN {print $end - $start}")
    [ -z "$one" ] && one=$wall
    ok=$(grep -c '"ok":true' "$work/out" || true)
    [ "$ok" = "$n" ] || { echo "fleet_set: $((n - ok)) of $n failed:" >&2; cat "$work/out" "$work/err" >&2; }
    hz=$(getconf CLK_TCK)
    ticks=$(ticks_delta "$work/ticks0" "$work/ticks1")
    server_ticks=$(ticks_delta "$work/server0" "$work/server1")
    cpu=$(awk "BEGIN {print $ticks / $hz / $window * 100}")
    server=$(awk "BEGIN {print $server_ticks / $hz / $window * 100}")
    fleet=$(awk "BEGIN {print $cpu + $server}")
    [ -z "$one_fleet" ] && one_fleet=$fleet
    ratio=$(awk "BEGIN {print $wall / $one}")
    printf 'set of %2d printers: %6.1f s wall (%4.2f x one Set), %d ok; CPU during the wait, %% of a core: tool %5.2f, wineserver %5.2f, together %5.2f (one printer: %5.2f)\n' \
        "$n" "$wall" "$ratio" "$ok" "$cpu" "$server" "$fleet" "$one_fleet"
    [ $model = III ] && model=IV || model=III
done
