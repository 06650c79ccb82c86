#!/usr/bin/env bash
# The desktop mode's figures: what one camera sample costs from its arrival to the pointer
# event it makes, and the mode's CPU share at a Remote's 100 reports a second with the pen
# away, under an X server of its own (Xvfb) for the XTest pointer.
#
#   bench/desktop.sh [BUILD_DIR] [SECONDS]     (defaults: build, 10)
#
# Each figure is the difference of two runs of the real program on scripts: one that only
# starts and calibrates, and one that does the same and then goes on for N frames, the best
# CPU time (user and system) of several runs of each. Runs with only the pointer log are not
# paced and show the work alone; runs that move a pointer keep the mode's 100 frames a second.
set -euo pipefail

build=${1:-build}
seconds=${2:-10}
program="$build/vantrel"
[ -x "$program" ] || { echo "desktop.sh: no $program; build first (make build)" >&2; exit 2; }
. "$(dirname "$0")/xvfb.sh" desktop.sh

lamp="960,40"
start() {
    printf 'remote 0 on\nremote 1 on\ndots 1 %s\nframe 30\n' "$lamp"
    for touch in 300,200 700,210 290,560 720,580; do
        printf 'dots 1 %s %s\nframe 3\ndots 1 %s\nframe 3\n' "$lamp" "$touch" "$lamp"
    done
}
# N frames with the pen going round a circle, every frame a new position.
moving() {
    start
    awk -v n="$1" -v lamp="$lamp" 'BEGIN { for (i = 0; i < n; i++) {
        a = i / 50.0; printf "dots 1 %s %d,%d\nframe\n", lamp, 505 + 150 * cos(a), 390 + 120 * sin(a) } }'
}
away() {
    start
    printf 'frame %d\n' "$1"
}

# The best user + system CPU seconds, and the wall seconds of that run, of RUNS runs.
best() {
    local runs=$1 script=$2
    shift 2
    local best_cpu="" best_wall="" i
    for ((i = 0; i < runs; i++)); do
        local t0 t1 ticks
        t0=$(date +%s.%N)
        ticks=$( { /usr/bin/env bash -c 'TIMEFORMAT="%U %S"; time "$@" >/dev/null 2>&1' _ \
            "$program" --desktop --headless --screen 1920x1080 --script "$script" "$@"; } 2>&1)
        t1=$(date +%s.%N)
        local cpu
        cpu=$(awk '{ print $1 + $2 }' <<<"$ticks")
        if [ -z "$best_cpu" ] || awk -v a="$cpu" -v b="$best_cpu" 'BEGIN { exit !(a < b) }'; then
            best_cpu=$cpu
            best_wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
        fi
    done
    echo "$best_cpu $best_wall"
}

per_sample() {
    local label=$1 frames=$2 runs=$3
    shift 3
    start >"$work/start.vscript"
    moving "$frames" >"$work/moving.vscript"
    read -r c0 _ < <(best "$runs" "$work/start.vscript" "$@")
    read -r c1 _ < <(best "$runs" "$work/moving.vscript" "$@")
    awk -v c0="$c0" -v c1="$c1" -v n="$frames" -v label="$label" \
        'BEGIN { printf "  %-44s %6.2f us a sample (%d samples)\n", label, 1e6 * (c1 - c0) / n, n }'
}

echo "From the camera sample to the pointer event, the pen moving every frame:"
per_sample "the pointer log, --smooth off" 200000 5 --pointer-log /dev/null --smooth off
per_sample "the pointer log, --smooth low (the default)" 200000 5 --pointer-log /dev/null
per_sample "the pointer log, --smooth high" 200000 5 --pointer-log /dev/null --smooth high
per_sample "XTest (Xvfb), paced at 100 a second" $((seconds * 100)) 2 --pointer xtest
if [ -w /dev/uinput ]; then
    per_sample "uinput, paced at 100 a second" $((seconds * 100)) 2 --pointer uinput
else
    echo "  uinput: /dev/uinput cannot be written here, so not measured"
fi

echo
echo "CPU share with the pen away, 100 frames a second:"
share() {
    local label=$1
    shift
    start >"$work/start.vscript"
    away $((seconds * 100)) >"$work/away.vscript"
    read -r c0 w0 < <(best 2 "$work/start.vscript" "$@")
    read -r c1 w1 < <(best 2 "$work/away.vscript" "$@")
    awk -v c0="$c0" -v c1="$c1" -v w0="$w0" -v w1="$w1" -v label="$label" \
        'BEGIN { printf "  %-44s %6.3f%% of one core over %.1f s\n", label, 100 * (c1 - c0) / (w1 - w0), w1 - w0 }'
}
share "XTest (Xvfb)" --pointer xtest
if [ -w /dev/uinput ]; then share "uinput" --pointer uinput; fi
