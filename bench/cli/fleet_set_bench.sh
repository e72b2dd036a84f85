#!/bin/sh
# Benchmark (figures, not pass/fail): a Set of one simulated printer, then of
# COUNT printers (1000 unless given), with didezir-cli.exe at the default
# settings: each run's wall time, the COUNT run's against one Set, and the
# CPU of the tool (parent and every worker) and of the Wine session's
# wineserver, which does the system's part of their work (waits, messages,
# sockets): over the whole run, and in its quietest 10 s, when every printer
# is restarting and the tool only holds their due times.
#   bench/cli/fleet_set_bench.sh BUILD_DIR [COUNT]
# The printers are one native simulator in a private namespace, the tool
# runs under Wine in another; both namespaces are removed at the end. The
# tool's CPU is counted in a cpuacct control group of its own (its workers
# are started by Wine with a double fork, so no parent waits for them).
set -eu
build=$(cd "$1" && pwd)
count=${2:-1000}
root=$(cd "$(dirname "$0")/../.." && pwd)
run="$root/tools/wine-run.sh"
. "$root/tools/netns-pair.sh"
tag=dzb$$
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
trap cleanup EXIT
# A signal ends the run (the EXIT trap then cleans up) rather than only
# cleaning up and going on.
trap "exit 1" INT TERM

. "$root/bench/cli/fleet_bench_setup.sh"
# One printer more than the fleet: the one Set to compare with.
fleet_bench_start $((count + 1)) --restart-ms 3000
i=1
while [ $i -le "$count" ]; do fleet_address $i; i=$((i + 1)); done >"$work/targets"
mkdir "$group"
hz=$(getconf CLK_TCK)
# "tool-ns server-ticks": the control group's nanoseconds, the server's ticks.
sample() { echo "$(cat "$group/cpuacct.usage") $(awk '{print $14 + $15}' "/proc/$server_pid/stat" 2>/dev/null || echo 0)"; }

# Sets the model on the targets of a list; sets wall, ok, changed, tool and
# server (seconds over the run) and quiet (the two in the quietest 10 s, in
# % of a core).
set_model() { # list, model
    start=$(date +%s.%N)
    # shellcheck disable=SC2086
    sh -c 'echo $$ >"$1/tasks"; shift; exec "$@"' - "$group" \
        ip netns exec "$host_ns" "$run" "$prefix" "$cli" set --json --model "$2" --targets - \
        <"$1" >"$work/out" 2>"$work/err" &
    tool=$!
    : >"$work/samples"
    while kill -0 "$tool" 2>/dev/null; do
        sample >>"$work/samples"
        sleep 1
    done
    wait "$tool" || true
    end=$(date +%s.%N)
    sample >>"$work/samples"
    wall=$(awk "BEGIN {print $end - $start}")
    ok=$(grep -c '"ok":true' "$work/out" || true)
    changed=$(grep -c '"changed":true' "$work/out" || true)
    tool_cpu=$(awk 'NR == 1 {t = $1} END {print ($1 - t) / 1e9}' "$work/samples")
    server_cpu=$(awk -v hz="$hz" 'NR == 1 {s = $2} END {print ($2 - s) / hz}' "$work/samples")
    # Each second's sample against the one 10 s later; the least of them.
    quiet=$(awk -v hz="$hz" '{t[NR] = $1; s[NR] = $2}
        END {best = -1
             for (i = 1; i + 10 <= NR; i++) {
                 a = (t[i + 10] - t[i]) / 1e9 / 10 * 100; b = (s[i + 10] - s[i]) / hz / 10 * 100
                 if (best < 0 || a + b < best) {best = a + b; qa = a; qb = b}
             }
             if (best < 0) print "- -"; else printf "%.2f %.2f", qa, qb}' "$work/samples")
    n=$(wc -l <"$1")
    [ "$ok" = "$n" ] || { echo "fleet_set: $((n - ok)) of $n failed:" >&2; grep -v '"ok":true' "$work/out" | head -5 >&2; head -5 "$work/err" >&2; }
}

report() { # label, ratio
    printf '%-22s %7.1f s wall (%4.2f x one Set), %d ok, %d changed; CPU over the run: tool %6.1f s, wineserver %5.1f s; quietest 10 s, %% of a core: tool %s, wineserver %s\n' \
        "$1" "$wall" "$2" "$ok" "$changed" "$tool_cpu" "$server_cpu" "${quiet% *}" "${quiet#* }"
}

fleet_address 0 >"$work/one"
set_model "$work/one" IV
one=$wall
report "set of 1 printer" 1
set_model "$work/targets" IV
report "set of $count printers" "$(awk "BEGIN {print $wall / $one}")"
