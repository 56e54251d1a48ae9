#!/usr/bin/env bash
# make demo's script with a display that cannot be opened: it falls back to the console demo, keeps the measurement
# it saved in the lasting folder it named, and neither reads nor changes the user's own settings.
# Usage: demo_test.sh SOURCE_DIR BIN_DIR
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$XDG_CONFIG_HOME"
printf '[Settings]\nport=/dev/quenrik-users-own-port\n' >"$XDG_CONFIG_HOME/quenrik.ini"
cp "$XDG_CONFIG_HOME/quenrik.ini" "$work/settings.before"

QUENRIK_BIN=$2 DISPLAY=:93 WAYLAND_DISPLAY= QT_QPA_PLATFORM=xcb bash "$source/scripts/demo.sh" >"$work/out.txt" 2>"$work/err.txt" \
  || { cat "$work/out.txt" "$work/err.txt"; fail "the demo did not end with 0"; }

head -n1 "$work/out.txt" | grep -qF "measurements you save go to $HOME/quenrik-demo and stay there" \
  || fail "the first line does not name the lasting folder: $(head -n1 "$work/out.txt")"
grep -q "could not open on this display" "$work/out.txt" || fail "no word of the fallback"
[ "$(grep -c $'^ *10\\.[0-9]*\t' "$work/out.txt")" -ge 402 ] || fail "fewer than two sweeps printed"
grep -q '^peak_mhz=10\.' "$work/out.txt" || fail "no filter figures"
[ -s "$HOME/quenrik-demo/console-demo.dbf" ] || fail "the saved measurement did not survive the demo"
cmp -s "$XDG_CONFIG_HOME/quenrik.ini" "$work/settings.before" || fail "the user's settings were changed"
[ "$(ls -A "$XDG_CONFIG_HOME")" = "quenrik.ini" ] || fail "files added to the user's settings folder"
echo "fell back to the console demo and kept $HOME/quenrik-demo/console-demo.dbf"
