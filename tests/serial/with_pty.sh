#!/bin/sh
# Runs a Windows program with a real serial line: a pseudo-terminal pair
# whose two ends are the COM ports DIDEZIR_PTY_HOST and DIDEZIR_PTY_PRINTER
# of the Wine prefix.
#   with_pty.sh WINE_RUN PREFIX program.exe [args...]
# The ports and the pair are removed afterwards, whatever the program did.
set -eu
wine_run=$1
prefix=$2
shift 2

host_port=10
printer_port=11
dir=$(mktemp -d /tmp/didezir-pty.XXXXXX)
socat_pid=""

cleanup() {
    for n in $host_port $printer_port; do
        link="$prefix/dosdevices/com$n"
        case "$(readlink "$link" 2>/dev/null || true)" in /dev/pts/*) rm -f "$link" ;; esac
    done
    if [ -n "$socat_pid" ]; then
        kill "$socat_pid" 2>/dev/null || true
        wait "$socat_pid" 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap cleanup EXIT INT TERM

if ! command -v socat >/dev/null 2>&1; then
    echo "with_pty: socat is missing (tools/install-deps.sh installs it)" >&2
    exit 1
fi

# Makes the prefix on first use (the links go into its dosdevices) and
# starts Wine's session processes with no hold on the caller's pipes, so a
# test runner does not wait for them after the program ends.
"$wine_run" "$prefix" cmd /c exit </dev/null >/dev/null 2>&1 || true

socat pty,raw,echo=0,link="$dir/host" pty,raw,echo=0,link="$dir/printer" \
    </dev/null >/dev/null 2>"$dir/socat.log" &
socat_pid=$!
tries=0
while [ ! -e "$dir/host" ] || [ ! -e "$dir/printer" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ]; then
        echo "with_pty: socat made no pseudo-terminals" >&2
        cat "$dir/socat.log" >&2
        exit 1
    fi
    sleep 0.05
done
ln -sfn "$(readlink -f "$dir/host")" "$prefix/dosdevices/com$host_port"
ln -sfn "$(readlink -f "$dir/printer")" "$prefix/dosdevices/com$printer_port"

export DIDEZIR_PTY_HOST=$host_port
export DIDEZIR_PTY_PRINTER=$printer_port
status=0
"$wine_run" "$prefix" "$@" || status=$?
exit $status
