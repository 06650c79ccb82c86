# Both runs replay to their pictures, and both drew the same stroke: the passer-by made no
# pen of the lamp in either.
. "$SOURCE/tests/vm/host_lib.sh"

for run in first second; do
    replays_to $run
    stroke_drawn $run.png 192 448 240
done
n=$(differing_pixels first.png second.png)
[ "$n" = 0 ] || fail "the second run's drawing differs from the first's in $n pixels"
