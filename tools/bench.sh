#!/bin/sh
# Builds the test tree and runs every benchmark under Wine, printing their
# reports. Benchmarks only report figures; they never fail on them.
#   tools/bench.sh            all benchmarks
#   tools/bench.sh send       those whose name contains "send"
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
arch=$("$root/tools/test-arch.sh")
build="$root/build/$arch"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" >/dev/null
cmake --build "$build" >/dev/null
filter="${1:-}"

run() { # name, command...
    name=$1
    shift
    case "$name" in *"$filter"*) ;; *) return 0 ;; esac
    echo "== $name"
    "$@"
    echo
}

wine_run() { "$root/tools/wine-run.sh" "$build/wineprefix" "$@"; }

run send_worker wine_run "$build/bench/port/send_worker_bench.exe"
run serial_get sh "$root/tests/serial/with_pty.sh" "$root/tools/wine-run.sh" "$build/wineprefix" \
    "$build/bench/serial/serial_get_bench.exe"
run net_get sh "$root/tests/net/in_loopback_namespace.sh" "$build" "$build/bench/net/get_conversation_bench.exe"
run startup wine_run "$build/bench/ui/startup_bench.exe"
run set_wait_cpu wine_run "$build/bench/app/set_wait_cpu_bench.exe"
run soak_ethernet sh "$root/tests/net/in_loopback_namespace.sh" "$build" "$build/bench/soak/soak_bench.exe" ethernet
run soak_serial sh "$root/tests/serial/with_pty.sh" "$root/tools/wine-run.sh" "$build/wineprefix" \
    "$build/bench/soak/soak_bench.exe" serial
run soak_usb wine_run "$build/bench/soak/soak_bench.exe" usb
run soak_porthandler wine_run "$build/bench/soak/soak_bench.exe" porthandler
# Discovery bursts run in private network namespaces (needs root).
for n in 100 1000; do
    run net_discovery_$n sh "$root/tests/net/in_namespaces.sh" "$build" "$build/sim/printersim.exe" \
        "$build/bench/net/discovery_burst_bench.exe" $n -- --count $n 10.232.1.0
done
# The same burst with a non-pairing and a 13-byte datagram beside every answer.
run net_discovery_noise_1000 sh "$root/tests/net/in_namespaces.sh" "$build" \
    "$build/sim/printersim.exe" "$build/bench/net/discovery_burst_bench.exe" 1000 \
    -- --count 1000 --noise 10.232.1.0
# A Set of 1000 printers with the fleet tool at its defaults, against one
# (namespaces, needs root).
run fleet_set sh "$root/bench/cli/fleet_set_bench.sh" "$build" 1000
# Across a router (routed namespaces, needs root): a sweep of a /22 holding
# 50 printers, and a Get of 20 printers behind a router dropping 30 % of UDP.
run net_range_sweep sh "$root/tests/net/in_routed_namespaces.sh" "$build" \
    "$build/bench/net/range_sweep_bench.exe" 10.234.4.0/22 50 \
    -- --count 13 10.234.4.1 -- --count 13 10.234.5.7 -- --count 12 10.234.6.100 \
    -- --count 12 10.234.7.200
run fleet_retries sh "$root/bench/cli/routed_retries_bench.sh" "$build" 0.3 0 1 3 5
# A Get of 300 and of 1000 printers at the default --parallel, against one.
run fleet_get sh "$root/bench/cli/fleet_get_bench.sh" "$build" 300 default
run fleet_get_1000 sh "$root/bench/cli/fleet_get_bench.sh" "$build" 1000 default
# A Get of three printers whose first worker is frozen for good, 52 times
# beside two busy loops (a namespace of its own, needs root): how many runs
# ended, and how long they took.
run fleet_frozen python3 "$root/bench/cli/frozen_worker_bench.py" "$build" --runs 52
