# What the cases' host halves share: checks of what a run in the VM left in its folder.
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# differing_pixels A B: how many pixels two pictures of the same size differ in.
differing_pixels() {
    compare -metric AE "$1" "$2" null: 2>&1 || true
}

# replays_to NAME: NAME.vscript, replayed headless here, ends on the picture NAME.png.
replays_to() {
    "$VANTREL" --headless --script "$1.vscript" --screenshot "$1.replayed.png" ||
        fail "the recording $1.vscript did not replay"
    local n
    n=$(differing_pixels "$1.png" "$1.replayed.png")
    [ "$n" = 0 ] || fail "the replayed recording ends on another picture ($n pixels differ)"
}

# dark_pixels PNG X Y W H: how many dark pixels the rectangle holds.
dark_pixels() {
    convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -depth 8 txt:- |
        awk 'NR > 1 { split($2, c, /[(),]/); if (c[2] + c[3] + c[4] < 384) n++ } END { print n + 0 }'
}

# stroke_drawn PNG X1 X2 Y: a line from (X1, Y) to (X2, Y) on the picture, a pixel or two
# either way, and nothing else drawn near it.
stroke_drawn() {
    local png=$1 x1=$2 x2=$3 y=$4 x n
    for ((x = x1 + 2; x <= x2 - 2; x += 2)); do
        n=$(dark_pixels "$png" "$x" $((y - 2)) 1 5)
        [ "$n" -gt 0 ] || fail "$png has no stroke at ($x, $y)"
    done
    n=$(dark_pixels "$png" $((x1 - 40)) $((y - 60)) $((x2 - x1 + 80)) 50)
    [ "$n" = 0 ] || fail "$png has $n dark pixels above the stroke"
    n=$(dark_pixels "$png" $((x1 - 40)) $((y + 10)) $((x2 - x1 + 80)) 50)
    [ "$n" = 0 ] || fail "$png has $n dark pixels below the stroke"
}
