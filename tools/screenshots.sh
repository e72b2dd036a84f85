#!/bin/sh
# Photographs the main window and the Add Port dialog on each tab under a
# virtual X display, with Wine's X11 driver in a prefix of its own:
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

# No window manager runs on the virtual display: Wine draws the title bars.
"$root/tools/wine-run.sh" "$prefix" reg add 'HKCU\Software\Wine\X11 Driver' \
    /v Decorated /d N /f >/dev/null 2>&1
# Wine draws the caption buttons with Marlett, which a new prefix does not
# always pick up from Wine's own font folder.
if [ -f /usr/share/wine/fonts/marlett.ttf ] && [ ! -f "$prefix/drive_c/windows/Fonts/marlett.ttf" ]; then
    cp /usr/share/wine/fonts/marlett.ttf "$prefix/drive_c/windows/Fonts/"
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
fi

"$root/tools/wine-run.sh" "$prefix" "$build/tests/ui/ui_screens.exe" 2500 |
while read -r word name left top width height; do
    [ "$word" = view ] || continue
    import -window root -crop "${width}x${height}+${left}+${top}" +repage "$out/$name.png"
    echo "screenshots: $out/$name.png"
done
