#!/usr/bin/env bash
# Measures the windowed program idling on the title screen at 60 Hz under an X server of its
# own (Xvfb), and the time of one GRRLIB_Render in the window.
#
#   bench/idle_cpu.sh [BUILD_DIR] [SECONDS]     (defaults: build, 10)
#
# Prints the program's CPU share of one core, from /proc, and the frame rate it kept; then
# runs BUILD_DIR/bench/bench_window on the same display if it was built.
set -euo pipefail

build=${1:-build}
seconds=${2:-10}
program="$build/vantrel"
[ -x "$program" ] || { echo "idle_cpu.sh: no $program; build first (make build)" >&2; exit 2; }
. "$(dirname "$0")/xvfb.sh" idle_cpu.sh xdotool

start=$(date +%s.%N)
SDL_VIDEODRIVER=x11 "$program" --scale 2 --tv ntsc --record "$work/idle.vscript" 2>"$work/stderr" &
vantrel_pid=$!
timeout 30 xdotool search --sync --name '^Vantrel( |$)' >/dev/null ||
    { echo "idle_cpu.sh: no window appeared" >&2; cat "$work/stderr" >&2; exit 1; }
sleep 2  # past start-up and the first second of pacing

ticks() { awk '{ print $14 + $15 }' "/proc/$vantrel_pid/stat"; }
hz=$(getconf CLK_TCK)
t0=$(date +%s.%N); c0=$(ticks)
sleep "$seconds"
t1=$(date +%s.%N); c1=$(ticks)

kill -TERM "$vantrel_pid"   # ends like closing the window: the recording is written
wait "$vantrel_pid" || true
end=$(date +%s.%N)
vantrel_pid=""
frames=$(awk '$1 == "frame" { n += ($2 == "" ? 1 : $2) } END { print n + 0 }' "$work/idle.vscript")
awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$hz" -v f="$frames" \
    -v start="$start" -v end="$end" 'BEGIN {
    wall = t1 - t0
    printf "idle on the title screen, NTSC (60 Hz), window 1280 x 960: %.1f%% of one core over %.1f s\n", 100 * (c1 - c0) / hz / wall, wall
    printf "frames: %d in %.1f s from start to end, %.1f a second\n", f, end - start, f / (end - start)
}'

if [ -x "$build/bench/bench_window" ]; then
    echo
    SDL_VIDEODRIVER=x11 "$build/bench/bench_window" --benchmark_min_time=1
fi
