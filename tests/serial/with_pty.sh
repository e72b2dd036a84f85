#!/bin/sh
# Runs a Windows program with a real serial line and a real parallel line,
# made known to Wine the way a Wine user does it: each end of two
# pseudo-terminal pairs is a value under HKLM\Software\Wine\Ports, which
# Wine's mount manager reads when the session starts and turns into a DOS
# device (COMn -> \Device\SerialN, LPTn -> \Device\ParallelN).
#   with_pty.sh WINE_RUN PREFIX program.exe [args...]
#   serial line:   COM$DIDEZIR_PTY_HOST (utility) <-> COM$DIDEZIR_PTY_PRINTER (printer)
#   parallel line: LPT$DIDEZIR_LPT_HOST (utility) <-> COM$DIDEZIR_LPT_PRINTER (printer)
# The session of PREFIX is restarted so that the values take effect: run it
# only where nothing else uses that prefix at the same time (the CTest
# entries are RUN_SERIAL). The values, the links and the pairs are removed
# afterwards, whatever the program did.
set -eu
wine_run=$1
prefix=$2
shift 2

com_host=10
com_printer=11
lpt_host=3
lpt_printer=12
ports="COM$com_host COM$com_printer LPT$lpt_host COM$lpt_printer"
dir=$(mktemp -d /tmp/didezir-pty.XXXXXX)
socat_pids=""
registered=""

wine_quiet() {
    "$wine_run" "$prefix" "$@" </dev/null >/dev/null 2>&1
}

# One .reg file: each port with its device, or "-" to delete the value.
write_ports_reg() {
    {
        printf 'Windows Registry Editor Version 5.00\r\n\r\n'
        printf '[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n'
        for port in $ports; do
            if [ "$1" = delete ]; then
                printf '"%s"=-\r\n' "$port"
            else
                printf '"%s"="%s"\r\n' "$port" "$(readlink -f "$dir/$port")"
            fi
        done
    } >"$dir/ports-$1.reg"
}

cleanup() {
    if [ -n "$registered" ]; then
        write_ports_reg delete
        wine_quiet reg import "$dir/ports-delete.reg" || true
    fi
    for port in $ports; do
        link="$prefix/dosdevices/$(echo "$port" | tr 'A-Z' 'a-z')"
        case "$(readlink "$link" 2>/dev/null || true)" in /dev/pts/*) rm -f "$link" ;; esac
    done
    for pid in $socat_pids; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$dir"
}
trap cleanup EXIT INT TERM

if ! command -v socat >/dev/null 2>&1; then
    echo "with_pty: socat is missing (tools/install-deps.sh installs it)" >&2
    exit 1
fi

# Makes the prefix on first use and starts the session for reg.
wine_quiet cmd /c exit || true

# A pair of pseudo-terminals whose ends are named $dir/$1 and $dir/$2.
start_pair() {
    socat pty,raw,echo=0,link="$dir/$1" pty,raw,echo=0,link="$dir/$2" \
        </dev/null >/dev/null 2>"$dir/socat-$1.log" &
    socat_pids="$socat_pids $!"
    tries=0
    while [ ! -e "$dir/$1" ] || [ ! -e "$dir/$2" ]; do
        tries=$((tries + 1))
        if [ $tries -gt 100 ]; then
            echo "with_pty: socat made no pseudo-terminals" >&2
            cat "$dir/socat-$1.log" >&2
            exit 1
        fi
        sleep 0.05
    done
}
start_pair "COM$com_host" "COM$com_printer"
start_pair "LPT$lpt_host" "COM$lpt_printer"

write_ports_reg add
registered=yes
wine_quiet reg import "$dir/ports-add.reg"

# The mount manager reads the Ports key only when the session starts. Ending
# the session also writes the registry out.
WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
WINEPREFIX="$prefix" wineserver -w 2>/dev/null || true
wine_quiet cmd /c exit || true
for port in $ports; do
    link="$prefix/dosdevices/$(echo "$port" | tr 'A-Z' 'a-z')"
    want=$(readlink -f "$dir/$port")
    tries=0
    while [ "$(readlink "$link" 2>/dev/null || true)" != "$want" ]; do
        tries=$((tries + 1))
        if [ $tries -gt 200 ]; then
            echo "with_pty: Wine did not make $port from the Ports key ($link)" >&2
            exit 1
        fi
        sleep 0.05
    done
done

export DIDEZIR_PTY_HOST=$com_host
export DIDEZIR_PTY_PRINTER=$com_printer
export DIDEZIR_LPT_HOST=$lpt_host
export DIDEZIR_LPT_PRINTER=$lpt_printer
status=0
"$wine_run" "$prefix" "$@" || status=$?
exit $status
