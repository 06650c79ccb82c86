# Both runs replay to their pictures, and both end on the calibration screen with the lamp as
# background and the first touch taken: the same picture.
. "$SOURCE/tests/vm/host_lib.sh"

for run in first second; do
    replays_to $run
done
n=$(differing_pixels first.png second.png)
[ "$n" = 0 ] || fail "the second run's last picture differs from the first's in $n pixels"
