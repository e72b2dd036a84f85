#!/bin/sh
# Builds the native fuzz targets (clang, libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each for a while:
#   tools/fuzz.sh [SECONDS] [TARGET...]    each target SECONDS long (default 60)
#   tools/fuzz.sh --runs N [TARGET...]     each target N executions
# Targets: answer_parser_fuzz nic_record_fuzz reply_block_fuzz address_text_fuzz
# (default all).
# Each run starts from the seed corpus in fuzz/corpus/TARGET and keeps what
# it finds in build/fuzz/corpus/TARGET; a broken property or a sanitizer
# report ends it with the failing input saved in build/fuzz/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"

budget="-max_total_time=60"
if [ "${1:-}" = --runs ]; then
    budget="-runs=$2"
    shift 2
elif [ -n "${1:-}" ] && [ "$1" -eq "$1" ] 2>/dev/null; then
    budget="-max_total_time=$1"
    shift
fi
targets=${*:-answer_parser_fuzz nic_record_fuzz reply_block_fuzz address_text_fuzz}

cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" --target $targets

for target in $targets; do
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    log="$build/$target.log"
    echo "== $target ($budget)"
    status=0
    (cd "$build" && nice "./$target" "$budget" -print_final_stats=1 -max_len=4096 -timeout=120 \
        "$corpus" "$root/fuzz/corpus/$target") >"$log" 2>&1 || status=$?
    grep -E '^(stat::number_of_executed_units|stat::new_units_added|stat::peak_rss_mb)|property broken|SUMMARY|ERROR|Test unit written' "$log" || true
    if [ $status -ne 0 ]; then
        tail -40 "$log" >&2
        echo "fuzz: $target failed; the input is kept in $build" >&2
        exit 1
    fi
done
