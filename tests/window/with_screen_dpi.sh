#!/bin/sh
# Runs a Windows program in a Wine prefix whose screen has another scale:
#   with_screen_dpi.sh WINE_RUN PREFIX DPI program.exe [args...]
# Wine takes the screen's dpi from LogPixels under HKCU\Control Panel\Desktop
# when a session starts, so the prefix is used by nothing else and its
# session is restarted after the value is set. The program finds the dpi in
# DIDEZIR_SCREEN_DPI.
set -eu
wine_run=$1
prefix=$2
dpi=$3
shift 3

"$wine_run" "$prefix" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
    /d "$dpi" /f </dev/null >/dev/null 2>&1
WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
WINEPREFIX="$prefix" wineserver -w 2>/dev/null || true
export DIDEZIR_SCREEN_DPI="$dpi"
exec "$wine_run" "$prefix" "$@"
