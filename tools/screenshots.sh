#!/bin/sh
# Photographs the main window and the Add Port dialog on each tab under a
# virtual X display, with Wine's X11 driver in a prefix of its own, and the
# main window again at 144 dpi (main-144dpi.png):
#   tools/screenshots.sh BUILD_DIR [OUT_DIR]
# OUT_DIR defaults to docs/screenshots. Needs Xvfb and ImageMagick's import.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
out=${2:-$root/docs/screenshots}
mkdir -p "$out"
prefix="$build/wineprefix-x11"

display=:$((90 + $$ % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT INT TERM
sleep 1
export DISPLAY="$display" WINE_GRAPHICS=x11

# Prepares a prefix for the virtual display: PREFIX DPI.
prepare() {
    # No window manager runs on the virtual display: Wine draws the title bars.
    "$root/tools/wine-run.sh" "$1" reg add 'HKCU\Software\Wine\X11 Driver' \
        /v Decorated /d N /f >/dev/null 2>&1
    # The screen's scale, which Wine reads when its session starts.
    "$root/tools/wine-run.sh" "$1" reg add 'HKCU\Control Panel\Desktop' \
        /v LogPixels /t REG_DWORD /d "$2" /f >/dev/null 2>&1
    WINEPREFIX="$1" wineserver -k 2>/dev/null || true
    WINEPREFIX="$1" wineserver -w 2>/dev/null || true
}

# Shoots the views ui_screens shows: PREFIX SUFFIX [VIEWS], saved as
# NAME$SUFFIX.png.
shoot() {
    "$root/tools/wine-run.sh" "$1" "$build/tests/window/ui_screens.exe" 2500 ${3:-} |
    while read -r word name left top width height; do
        [ "$word" = view ] || continue
        import -window root -crop "${width}x${height}+${left}+${top}" +repage "$out/$name$2.png"
        echo "screenshots: $out/$name$2.png"
    done
}

prepare "$prefix" 96
shoot "$prefix" ""
# The main window again on a screen of 150 % scale, in a prefix of its own.
prepare "$prefix-dpi144" 144
shoot "$prefix-dpi144" -144dpi main
