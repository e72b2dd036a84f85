# What the fleet benchmarks share, sourced after tools/netns-pair.sh with
# build, prefix, tag, host_ns, printer_ns, work, run and cli set:
#   fleet_bench_start COUNT [SIMULATOR OPTIONS...]
# makes the namespaces, gives the printers' one COUNT addresses from
# 10.232.1.1 on, starts the native simulator there (sim: its pid) and waits
# until it serves, starts the prefix's Wine session once so that no figure
# pays for it, and sets server_pid to the session's wineserver.
#   fleet_address N   the address of printer N (from 0), as the simulator counts

fleet_address() {
    echo "10.232.$((1 + ($1 + 1) / 256)).$((($1 + 1) % 256))"
}

fleet_wineserver_pid() {
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        case "$(cat "/proc/$pid/comm" 2>/dev/null)" in wineserver*) ;; *) continue ;; esac
        # a process may end between the listing and the read
        if { tr '\0' '\n' <"$environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$prefix"; then
            echo "$pid"
            return
        fi
    done
}

fleet_bench_start() { # count, simulator options...
    count_=$1
    shift
    # Wine's sockets live in the wineserver: one left running for this
    # prefix in another namespace would carry the tool's traffic there.
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    netns_pair_create "$tag"
    i=0
    while [ $i -lt "$count_" ]; do
        echo "addr add $(fleet_address $i)/32 dev ${tag}b"
        i=$((i + 1))
    done | ip -n "$printer_ns" -batch -
    ip netns exec "$printer_ns" "$build/native-sim/printersim" --seconds 86400 "$@" \
        --count "$count_" 10.232.1.1 </dev/null >"$work/sim.log" 2>&1 &
    sim=$!
    # A thousand printers take a moment to start.
    waited=0
    until grep -q ready "$work/sim.log"; do
        if ! kill -0 "$sim" 2>/dev/null || [ $waited -ge 600 ]; then
            echo "the simulator did not start:" >&2
            cat "$work/sim.log" >&2
            exit 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    ip netns exec "$host_ns" "$run" "$prefix" "$cli" --version >/dev/null
    # One server for the whole run, so its CPU is counted in one place.
    ip netns exec "$host_ns" env WINEPREFIX="$prefix" wineserver -p 2>/dev/null || true
    server_pid=$(fleet_wineserver_pid)
}
