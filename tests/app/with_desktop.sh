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
wm=
start_wm() {
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
}
# An ended child stays a zombie until the shell reaps it: kill -0 alone would still find it.
running() {
    ps -o stat= -p "$1" 2>/dev/null | grep -qv Z
}
start_wm
tray=
trap 'kill $wm $tray 2>/dev/null' EXIT
# Ends the script with "<what> in 45 s" once the window manager's 45 s are up.
give_up_after_45_s() {
    [ $(($(date +%s) - started)) -gt 45 ] && { echo "with_desktop: $1 in 45 s" >&2; exit 1; }
}
# Waits by the clock, not by tries (on a loaded machine each try is slow), and says so while it waits: the
# suite's deadline kills without a word. A window manager that ends before it is up (on a loaded machine it
# has once failed to open the display) is started again.
starts=1
told=
started=$(date +%s)
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    waited=$(($(date +%s) - started))
    if ! running "$wm"; then
        [ $starts -ge 3 ] && { echo "with_desktop: the window manager ended $starts times before it was up" >&2; exit 1; }
        echo "with_desktop: the window manager ended before it was up (after ${waited} s); starting it again" >&2
        start_wm
        starts=$((starts + 1))
    fi
    give_up_after_45_s "the window manager did not start"
    if [ $waited -gt 10 ] && [ -z "$told" ]; then
        echo "with_desktop: slow: still waiting for the window manager after ${waited} s" >&2
        told=1
    fi
    sleep 0.05
done
# Openbox can come up with requests it has read but not handled, and then sleep until the next one arrives:
# the first window to show would stay unmapped. So it is asked for one more workspace, and then for the
# number it had, each request sent again until it answers (a request also wakes it).
workspaces() {
    xprop -root _NET_NUMBER_OF_DESKTOPS 2>/dev/null | sed -n 's/.*= *//p'
}
answered() {
    until [ "$(workspaces)" = "$1" ]; do
        give_up_after_45_s "the window manager did not answer"
        xdotool set_num_desktops "$1"
        sleep 0.05
    done
}
until count=$(workspaces) && [ -n "$count" ]; do
    give_up_after_45_s "the window manager published no workspaces"
    sleep 0.05
done
answered $((count + 1))
answered "$count"
if [ -n "$with_tray" ]; then
    trayer --edge top --align left --widthtype request --height 32 --transparent false >/dev/null 2>&1 &
    tray=$!
fi
"$@"
