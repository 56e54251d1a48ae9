#!/bin/sh
# Runs a command on a fresh Xvfb screen of the given size with the openbox window manager, both stopped afterwards;
# exits 77 (the test is skipped) when either cannot start. Usage: under_xvfb.sh WIDTHxHEIGHT COMMAND [ARGUMENT...]
size=$1
shift
command -v Xvfb >/dev/null && command -v openbox >/dev/null && command -v xprop >/dev/null ||
  { echo "SKIP: Xvfb, openbox or xprop is not installed" >&2; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/quenrik-xvfb-XXXXXX") || exit 1
xvfb_pid=
wm_pid=
stop() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 143' TERM INT

# Xvfb picks a free display number and writes it to descriptor 5 once it accepts connections.
Xvfb -displayfd 5 -screen 0 "${size}x24" -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
i=0
while [ ! -s "$work/display" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "SKIP: Xvfb did not start" >&2; exit 77; }
DISPLAY=:$(head -n1 "$work/display")
export DISPLAY

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
# The window manager is there once it has announced itself on the root window.
i=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" || [ $i -ge 100 ]; do
  sleep 0.1
  i=$((i + 1))
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" ||
  { cat "$work/openbox.log" >&2; echo "SKIP: openbox did not start" >&2; exit 77; }

"$@"
