#!/usr/bin/env bash
# Pen to picture in the window: how many frames pass from the frame whose sample first sees
# the pen to the frame whose present first shows its mark. Under an X server of its own
# (Xvfb), the simulated pen: a mouse press on the canvas while the test screen is open; the
# recording says which frame's sample first held the pen's dot, and --frames-dir which
# presented picture first shows its marker in the camera panel (cyan, 0x0fff: 8,255,255).
#
#   bench/latency.sh [BUILD_DIR] [PRESSES]     (defaults: build, 5)
set -euo pipefail

build=${1:-build}
presses=${2:-5}
program="$build/vantrel"
[ -x "$program" ] || { echo "latency.sh: no $program; build first (make build)" >&2; exit 2; }
. "$(dirname "$0")/xvfb.sh" latency.sh xdotool convert

mkdir "$work/frames"
SDL_VIDEODRIVER=x11 "$program" --input sim --scale 1 --record "$work/session.vscript" \
    --frames-dir "$work/frames" 2>"$work/stderr" &
vantrel_pid=$!
window=$(timeout 30 xdotool search --sync --name '^Vantrel( |$)' | head -n 1) ||
    { echo "latency.sh: no window appeared" >&2; cat "$work/stderr" >&2; exit 1; }
sleep 1
xdotool windowfocus "$window" key b   # the test screen: the camera panel shows the pen
sleep 0.5
for i in $(seq 1 "$presses"); do
    xdotool mousemove --window "$window" $((100 + 80 * i)) $((120 + 50 * i)) mousedown 1
    sleep 0.3
    xdotool mouseup 1
    sleep 0.3
done
kill -TERM "$vantrel_pid"
wait "$vantrel_pid" || true
vantrel_pid=""

# Each frame whose sample newly holds a pen dot (a second dot on the camera, channel 1).
awk '
    $1 == "frame" { frame += ($2 == "" ? 1 : $2); next }
    $1 == "dots" && $2 == 1 {
        pen = (NF >= 4) ? $4 : ""
        if (pen != "" && !lit) print frame + 1, pen
        lit = (pen != "")
    }' "$work/session.vscript" >"$work/pens"

[ -s "$work/pens" ] || { echo "latency.sh: the recording holds no pen" >&2; exit 1; }
total=0
count=0
worst=0
while read -r frame pen; do
    x=${pen%,*}
    y=${pen#*,}
    px=$((100 + x / 8 + 1))
    py=$((100 + y / 6 + 1))
    shown=""
    for d in 0 1 2 3 4 5; do
        file=$(printf '%s/frames/frame-%06d.png' "$work" $((frame + d)))
        [ -f "$file" ] || break
        colour=$(convert "$file" -format "%[fx:int(255*p{$px,$py}.r)],%[fx:int(255*p{$px,$py}.g)],%[fx:int(255*p{$px,$py}.b)]" info:)
        if [ "$colour" = "8,255,255" ]; then shown=$d; break; fi
    done
    [ -n "$shown" ] || { echo "latency.sh: the pen sampled in frame $frame never showed" >&2; exit 1; }
    total=$((total + shown))
    count=$((count + 1))
    [ "$shown" -gt "$worst" ] && worst=$shown
done <"$work/pens"
echo "pen to picture in the window: the mark is presented $((total / count)) frames after the frame whose sample saw the pen (worst $worst, over $count presses)"
