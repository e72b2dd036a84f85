#!/bin/sh
# Runs a Windows program of the build under Wine:
#   wine-run.sh PREFIX program.exe [args...]
# The prefix lives in the build tree and is made on first use, with Wine's
# null graphics driver so windows can be created on a machine without a
# display. A persistent wineserver keeps later starts well under a second.
set -eu
prefix=$1
shift

export WINEPREFIX="$prefix"
# Wine names files on the disk in the locale's character set. The C locale,
# which a machine or container with no locale set runs in, has no letter
# beyond ASCII, so a folder named "Łukasz" could not even be made. Such a
# locale gets UTF-8 characters; its language stays.
if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then
    if [ -n "${LC_ALL:-}" ]; then
        export LC_ALL=C.UTF-8
    else
        export LC_CTYPE=C.UTF-8
    fi
fi
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
: "${WINE_GRAPHICS:=null}"

wine=wine
# Wine's 64-bit loader is used when the tests were built for x86_64.
if [ -x /usr/lib/wine/wine64 ] && ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
    wine=/usr/lib/wine/wine64
fi
export WINELOADER="$wine"

# The windows are measured and photographed in Wine's own fonts, whatever the
# machine has. Wine 8 as Debian builds it looks for its font folder one level
# too high (/usr/share/fonts; WINEDEBUG=+font,+file shows it) and so never
# loads its own Tahoma: "Tahoma" fell back to whichever sans face the machine
# had (DejaVu Sans, Liberation Sans). The prefix gets Wine's fonts in its own
# Fonts folder, and fontconfig, through which Wine adds the machine's fonts
# (and lists them in the prefix's registry for every later start), gets a
# configuration that names no font folder, from the prefix's first start on.
export FONTCONFIG_FILE="$prefix/fonts.conf"
write_fonts_conf() {
    printf '<?xml version="1.0"?>\n<fontconfig><cachedir>%s</cachedir></fontconfig>\n' \
        "$prefix/fontconfig-cache" >"$FONTCONFIG_FILE"
}

if [ ! -f "$prefix/.didezir-ready-$WINE_GRAPHICS" ] || [ ! -f "$FONTCONFIG_FILE" ]; then
    mkdir -p "$prefix"
    (
        flock 9
        if [ -d "$prefix/drive_c" ] && [ ! -f "$FONTCONFIG_FILE" ]; then
            # Made before the prefix had fonts of its own: its registry names
            # the machine's fonts, so it is made again.
            wineserver -k </dev/null >/dev/null 2>&1 || true
            wineserver -w </dev/null >/dev/null 2>&1 || true
            find "$prefix" -mindepth 1 -delete
        fi
        if [ ! -f "$prefix/.didezir-ready-$WINE_GRAPHICS" ]; then
            write_fonts_conf
            # A first start can leave a prefix half made (seen inside a fresh
            # network namespace: no system32 programs), and Wine then never
            # repairs it. Such a prefix is thrown away and made again.
            tries=0
            while "$wine" wineboot -i >/dev/null 2>&1 || true
                [ ! -f "$prefix/drive_c/windows/system32/wineboot.exe" ]; do
                tries=$((tries + 1))
                if [ $tries -ge 3 ]; then
                    echo "wine-run: could not make the Wine prefix $prefix" >&2
                    exit 1
                fi
                wineserver -k </dev/null >/dev/null 2>&1 || true
                wineserver -w </dev/null >/dev/null 2>&1 || true
                find "$prefix" -mindepth 1 -delete
                write_fonts_conf
            done
            cp /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/"
            "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$WINE_GRAPHICS" /f \
                >/dev/null 2>&1
            wineserver -w </dev/null >/dev/null 2>&1
            touch "$prefix/.didezir-ready-$WINE_GRAPHICS"
        fi
    ) 9>"$prefix.lock"
fi

# Wine's server and its helper processes (services, devices) outlive the
# program; started here with their output discarded, they do not hold the
# caller's pipes open, which would make CTest wait for them.
wineserver -p30 </dev/null >/dev/null 2>&1 || true
"$wine" wineboot </dev/null >/dev/null 2>&1 || true
exec "$wine" "$@"
