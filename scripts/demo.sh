#!/usr/bin/env bash
# Starts the simulated instrument and the program connected to it, with settings of the demo's own and a lasting
# measurement folder; without a usable display the console front end runs instead.
set -euo pipefail
bin=${QUENRIK_BIN:-"$(cd "$(dirname "$0")/.." && pwd)/build/bin"}
# Measurements saved during the demo stay here after it ends.
measurements=${QUENRIK_DEMO_DIR:-"$HOME/quenrik-demo"}
work=$(mktemp -d)
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; rm -rf "$work"' EXIT

echo "Quenrik demo: measurements you save go to $measurements and stay there after the demo."
echo "Your own settings are not read or changed; the demo's settings are thrown away at the end."
mkdir -p "$measurements"

"$bin/quenrik-sim" --model bandpass --link "$work/instrument" >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 50); do [ -e "$work/instrument" ] && break; sleep 0.1; done
[ -e "$work/instrument" ] || { cat "$work/sim.out"; echo "the simulator did not start" >&2; exit 1; }

# A settings file of the demo's own, so the user's own settings are never touched.
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"
cat >"$XDG_CONFIG_HOME/quenrik.ini" <<INI
[Settings]
directory=$measurements
title=Demo IF filter
port=$work/instrument
[Range]
fmin=10.5
fmax=10.9
freqstep=0.002
mindb=-90
maxdb=5
INI

# The settings above use a full stop, so the program reads them with one whatever the user's locale.
export LC_NUMERIC=C.UTF-8
echo "Simulated instrument on $(head -n1 "$work/sim.out")."

console_demo() {
  echo "The console front end runs instead: two sweeps of 10.5 to 10.9 MHz, the last saved as"
  echo "$measurements/console-demo.dbf, then its filter figures."
  "$bin/quenrik-sweep" --sweeps 2 --save "$measurements/console-demo.dbf"
  "$bin/quenrik-sweep" --load "$measurements/console-demo.dbf" --analyse
}

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display here."
  console_demo
  exit 0
fi
echo "Starting the window: press Start to sweep 10.5 to 10.9 MHz, Stop to end, File > Quit to leave."
status=0
"$bin/quenrik" 2> >(tee "$work/window.err" >&2) || status=$?
if [ "$status" -ne 0 ] && grep -qiE "could not connect to display|could not load the Qt platform plugin|failed to create wl_display" "$work/window.err"; then
  echo "The window could not open on this display."
  console_demo
  exit 0
fi
exit "$status"
