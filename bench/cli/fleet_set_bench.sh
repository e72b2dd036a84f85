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
cli=$build/app/cli/didezir-cli.exe
work=$(mktemp -d)
sim=""

cleanup() {
    [ -n "$sim" ] && kill "$sim" 2>/dev/null || true
    netns_pair_delete "$tag" "$prefix" /nonexistent
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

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

# The tool's processes show their Windows path: Z: and backslashes.
windows_cli="Z:$(echo "$cli" | tr / '\\')"

# CPU ticks (user + system) of the prefix's wineserver so far. Only the
# bench's own programs run in this prefix.
wineserver_cpu() {
    total=0
    for stat in /proc/[0-9]*/stat; do
        pid=${stat#/proc/}
        pid=${pid%/stat}
        case "$(cat "/proc/$pid/comm" 2>/dev/null)" in wineserver*) ;; *) continue ;; esac
        ( tr '\0' '\n' <"/proc/$pid/environ") 2>/dev/null | grep -qx "WINEPREFIX=$prefix" || continue
        ticks=$(awk '{print $14 + $15}' "$stat" 2>/dev/null || echo 0)
        total=$((total + ticks))
    done
    echo "$total"
}

# CPU ticks (user + system) of every process of this tool run so far.
tool_cpu() {
    total=0
    for stat in /proc/[0-9]*/stat; do
        pid=${stat#/proc/}
        pid=${pid%/stat}
        case "$( (tr '\0' ' ' <"/proc/$pid/cmdline") 2>/dev/null)" in
        *"$windows_cli"*) ;;
        *) continue ;;
        esac
        ticks=$(awk '{print $14 + $15}' "$stat" 2>/dev/null || echo 0)
        total=$((total + ticks))
    done
    echo "$total"
}

model=III
one="" one_fleet=""
for n in $counts; do
    targets=$(seq 1 "$n" | sed 's/^/10.232.1./' | tr '\n' ' ')
    start=$(date +%s.%N)
    ip netns exec "$host_ns" "$run" "$prefix" "$cli" set --model $model --json --parallel 64 \
        $targets >"$work/out" 2>"$work/err" &
    tool=$!
    # The wait runs from about 2 s to 77 s; sample 20 s to 70 s of it.
    sleep 20
    cpu0=$(tool_cpu) server0=$(wineserver_cpu)
    sleep 50
    cpu1=$(tool_cpu) server1=$(wineserver_cpu)
    wait "$tool" || true
    end=$(date +%s.%N)
    wall=$(awk "BEGIN {print $end - $start}")
    [ -z "$one" ] && one=$wall
    ok=$(grep -c '"ok":true' "$work/out" || true)
    [ "$ok" = "$n" ] || { echo "fleet_set: $((n - ok)) of $n failed:" >&2; cat "$work/out" "$work/err" >&2; }
    hz=$(getconf CLK_TCK)
    cpu=$(awk "BEGIN {print ($cpu1 - $cpu0) / $hz / 50 * 100}")
    server=$(awk "BEGIN {print ($server1 - $server0) / $hz / 50 * 100}")
    fleet=$(awk "BEGIN {print $cpu + $server}")
    [ -z "$one_fleet" ] && one_fleet=$fleet
    ratio=$(awk "BEGIN {print $wall / $one}")
    printf 'set of %2d printers: %6.1f s wall (%4.2f x one Set), %d ok; CPU during the wait, %% of a core: tool %5.2f, wineserver %5.2f, together %5.2f (one printer: %5.2f)\n' \
        "$n" "$wall" "$ratio" "$ok" "$cpu" "$server" "$fleet" "$one_fleet"
    [ $model = III ] && model=IV || model=III
done
