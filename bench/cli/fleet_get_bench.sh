#!/bin/sh
# Benchmark (figures, not pass/fail): a Get of COUNT simulated printers (300
# unless given) with didezir-cli.exe at each --parallel given ("default" for
# none; default and 64 unless given), against one printer's Get in the same
# run: the wall time, the CPU of the tool (parent and every
# worker) and of the prefix's wineserver.
#   bench/cli/fleet_get_bench.sh BUILD_DIR [COUNT] [PARALLEL...]
# The printers are one native simulator in a private namespace, the tool
# runs under Wine in another; both namespaces are removed at the end. The
# tool's CPU is counted in a cpuacct control group of its own (its workers
# are started by Wine with a double fork, so no parent waits for them).
set -eu
build=$(cd "$1" && pwd)
count=${2:-300}
shift $(($# < 2 ? $# : 2))
parallels=${*:-default 64}
root=$(cd "$(dirname "$0")/../.." && pwd)
run="$root/tools/wine-run.sh"
. "$root/tools/netns-pair.sh"
tag=dzg$$
host_ns=${tag}h printer_ns=${tag}p
prefix=$build/wineprefix-bench-fleet
cli=$build/cli/didezir-cli.exe
work=$(mktemp -d)
group=/sys/fs/cgroup/cpuacct/didezir-bench-$$
sim=""

cleanup() {
    [ -n "$sim" ] && kill "$sim" 2>/dev/null || true
    netns_pair_delete "$tag" "$prefix" /nonexistent
    [ -d "$group" ] && rmdir "$group" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

. "$root/bench/cli/fleet_bench_setup.sh"
fleet_bench_start "$count"
i=0
while [ $i -lt "$count" ]; do fleet_address $i; i=$((i + 1)); done >"$work/targets"
mkdir "$group"
hz=$(getconf CLK_TCK)
server_ticks() { awk '{print $14 + $15}' "/proc/$server_pid/stat" 2>/dev/null || echo 0; }

# Runs one Get of the first n targets; sets wall, tool and server (seconds)
# and ok (rows that succeeded).
get() { # n, parallel option
    head -n "$1" "$work/targets" >"$work/list"
    used0=$(cat "$group/cpuacct.usage")
    ticks0=$(server_ticks)
    start=$(date +%s.%N)
    # shellcheck disable=SC2086
    sh -c 'echo $$ >"$1/tasks"; shift; exec "$@"' - "$group" \
        ip netns exec "$host_ns" "$run" "$prefix" "$cli" get --json --targets - $2 \
        <"$work/list" >"$work/out" 2>"$work/err" || true
    end=$(date +%s.%N)
    wall=$(awk "BEGIN {print $end - $start}")
    tool=$(awk "BEGIN {print ($(cat "$group/cpuacct.usage") - $used0) / 1e9}")
    server=$(awk "BEGIN {print ($(server_ticks) - $ticks0) / $hz}")
    ok=$(grep -c '"ok":true' "$work/out" || true)
    # the conversations' own times, as the rows report them
    ms=$(sed -n 's/.*"ms":\([0-9]*\).*/\1/p' "$work/out" | sort -n |
        awk '{v[NR] = $1} END {if (NR) printf "%d/%d", v[int((NR + 1) / 2)], v[NR]; else printf "-"}')
    cp "$work/out" "${BENCH_KEEP:-/dev/null}" 2>/dev/null || true
    [ "$ok" = "$1" ] || { echo "fleet_get: $(($1 - ok)) of $1 failed:" >&2; grep -v '"ok":true' "$work/out" | head -5 >&2; head -5 "$work/err" >&2; }
}

report() { # label
    printf '%-32s %6.2f s wall  tool CPU %6.2f s  wineserver CPU %5.2f s  %d ok  Get ms median/max %s\n' \
        "$1" "$wall" "$tool" "$server" "$ok" "$ms"
}

get 1 ""
report "get of 1 printer"
for p in $parallels; do
    if [ "$p" = default ]; then
        get "$count" ""
        report "get of $count, default --parallel"
    else
        get "$count" "--parallel $p"
        report "get of $count, --parallel $p"
    fi
done
