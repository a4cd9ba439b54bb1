#!/bin/sh
# Runs a command on the current X display with a window manager (openbox) and a tray host (trayer), as
# a member's desktop has them; with --no-tray first, without the tray host (as many desktops are). Exits 77
# (skipped) when one of them is not installed.
with_tray=1
if [ "$1" = "--no-tray" ]; then
    with_tray=
    shift
fi
for tool in openbox trayer xprop xdotool; do
    command -v "$tool" >/dev/null || { echo "with_desktop: $tool is not installed" >&2; exit 77; }
done
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
tray=
trap 'kill $wm $tray 2>/dev/null' EXIT
tries=0
started=$(date +%s)
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    tries=$((tries + 1))
    [ $tries -gt 600 ] && { echo "with_desktop: the window manager did not start" >&2; exit 1; }
    sleep 0.05
done
# A slow start is told, so that a test the suite's deadline ends shows where its time went.
waited=$(($(date +%s) - started))
[ $waited -gt 10 ] && echo "with_desktop: slow: ${waited} s for the window manager" >&2
if [ -n "$with_tray" ]; then
    trayer --edge top --align left --widthtype request --height 32 --transparent false >/dev/null 2>&1 &
    tray=$!
fi
"$@"
