#!/bin/sh
# Benchmark (figures, not pass/fail): a Get of 20 printers behind a router
# that drops a share of the UDP it forwards, at random, each way, with
# --retries 0, 1, 3 and 5: the share of correct rows and the wall time.
#   bench/cli/routed_retries_bench.sh BUILD_DIR [DROP [RETRIES...]]
# Each run has a routed network of its own (tests/net/in_routed_namespaces.sh,
# iptables inside its router namespace only), removed again at its end.
set -eu
build=$1
drop=${2:-0.3}
shift $(($# < 2 ? $# : 2))
retries=${*:-0 1 3 5}
root=$(cd "$(dirname "$0")/../.." && pwd)
targets=""
for n in $(seq 1 20); do targets="$targets 10.234.1.$n"; done
out=$(mktemp)
trap 'rm -f "$out"' EXIT INT TERM
for r in $retries; do
    start=$(date +%s.%N)
    # shellcheck disable=SC2086
    sh "$root/tests/net/in_routed_namespaces.sh" "$build" --drop-udp "$drop" \
        "$build/cli/didezir-cli.exe" get --json --parallel 20 --retries "$r" $targets \
        -- --count 20 10.234.1.1 >"$out" 2>/dev/null || true
    end=$(date +%s.%N)
    ok=$(grep -c '"ok":true' "$out" || true)
    tries=$(grep -o '"tries":[0-9]*' "$out" | cut -d: -f2 | sort -n | uniq -c | awk '{printf "%s%sx%s", sep, $1, $2; sep=" "}')
    printf 'UDP dropped %s each way, --retries %s: %s of 20 correct rows (%s%%), tries %s, %.1f s with the network set up\n' \
        "$drop" "$r" "$ok" "$((ok * 5))" "$tries" "$(echo "$end - $start" | bc)"
done
