# A tilted Remote: the camera Remote, seen from behind, sees a light to the right of its view
# while level; turned 90 degrees clockwise it sees the light at the top of its view, and its
# accelerometer reads the turn. Once the roll has settled, the dot is back where it was; and
# a second run, with the Remote left turned, has it upright from its first frame.
. "$SOURCE/tests/vm/lib.sh"

remote_start hand
remote_ready hand
remote_start camera
remote_ready camera
remote camera accel 0 0 104
remote camera dot 0 411 384 # (612, 384) as Vantrel reads the camera

vantrel_start tilt
seen tilt dot 1 612,384
remote camera accel 104 0 0
remote camera dot 0 511 284

# settled_near X Y: since Vantrel read the turn, the last dot it saw on channel 1 lies within
# 4 pixels of (X, Y) each way and has not moved for half a second of frames.
settled_near() {
    awk -v x="$1" -v y="$2" '
        $0 == "accel 1 154 128 128" { turned = 1 }
        turned && $1 == "dots" && $2 == 1 { split($3, p, ","); dx = p[1] - x; dy = p[2] - y; near = dx * dx <= 16 && dy * dy <= 16; still = 0 }
        turned && $1 ~ /^frame/ { still += ($2 == "" ? 1 : $2) }
        END { exit !(near && still >= 30) }' tilt.vscript
}
wait_until "the dot to come back to (612, 384)" settled_near 612 384
remote hand press HOME
remote hand release HOME
vantrel_end tilt

# Started again with the Remote still turned (as on a stand), nothing changes that the kernel
# would report: the readings it holds give the roll from the first frame.
vantrel_start again
wait_until "the second run to start its recording" grep -qs "^remote 1 on" again.vscript
first_frame again >again.first
grep -qx "accel 1 154 128 128" again.first && grep -qx "dots 1 612,384" again.first ||
    fail "the turned Remote's first frame was not upright: $(tr '\n' ';' <again.first)"
remote hand press HOME
remote hand release HOME
vantrel_end again
