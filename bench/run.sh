#!/usr/bin/env bash
# Runs every benchmark of a bench build (bench/run.sh BUILD_DIR [--quick]); the window benchmarks run on Xvfb at
# 1920 x 1080 when it is installed, with the openbox window manager as the window's screen tests have it when that is
# installed too, else on the offscreen platform at the same size.
set -euo pipefail
bin="$1/bin"
shift
wire_options=("$@")
under_xvfb="$(dirname "$0")/../tests/app/under_xvfb.sh"

if command -v Xvfb >/dev/null && command -v openbox >/dev/null && command -v xprop >/dev/null; then
  display="Xvfb 1920 x 1080 with openbox"
elif command -v xvfb-run >/dev/null; then
  display="Xvfb 1920 x 1080 without a window manager"
else
  display="the offscreen platform, 1920 x 1080"
fi

on_display() {
  case "$display" in
    *openbox) sh "$under_xvfb" 1920x1080 "$@" ;;
    Xvfb*) xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$@" ;;
    *) "$@" ;;
  esac
}

echo "== machine"
lscpu | head -20
echo "window benchmarks on $display"
echo "load average before the benchmarks: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "== numeric rules per point, portable and x87 long double (numeric_rules_bench)"
"$bin/numeric_rules_bench"
echo
echo "== filter figures of a whole 20,000-point sweep (analysis_bench)"
"$bin/analysis_bench"
echo
echo "== chart widget alone, offscreen (chart_repaint_bench)"
"$bin/chart_repaint_bench"
echo
echo "== window per point, no wire (window_point_bench)"
on_display "$bin/window_point_bench"
echo
echo "== start-up to the first painted window (startup_bench)"
on_display "$bin/startup_bench"
echo
echo "== sweeps against quenrik-sim --baud 38400 (wire_bench ${wire_options[*]:-})"
on_display "$bin/wire_bench" "${wire_options[@]}"
