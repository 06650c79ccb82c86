# Starting twice: the camera Remote shows a steady lamp through two runs of Vantrel. The
# kernel reports a light only when it moves, so each run asks the devices where the lights
# are as it opens them: both runs see the lamp from their first frame and learn it as
# background when A is pressed; a moment behind a passer-by then changes nothing, and the
# pen's first touch is taken. Neither run sees a light that is not there. The host half finds
# both runs' last pictures the same.
. "$SOURCE/tests/vm/lib.sh"

remote_start hand
remote_ready hand
remote_start camera
remote_ready camera
remote camera dot 0 100 100

for run in first second; do
    note "the $run run"
    vantrel_start $run
    wait_until "LED 2 on the camera Remote" leds_are camera 2
    wait_until "the $run run to start its recording" grep -qs "^remote 1 on" $run.vscript
    check "the $run run did not see the lamp in its first frame: $(first_frame $run | tr '\n' ';')" \
        grep -qx "dots 1 923,100" <(first_frame $run)

    remote hand press A
    remote hand release A
    seen $run held 0 A
    # A passer-by hides the lamp for a moment.
    remote camera nodot 0
    seen $run dots 1 0
    remote camera dot 0 100 100
    seen $run dot 1 923,100
    # The first target's touch, which a lamp taken for the pen would hold up for ever.
    show_pen camera 1 100 100
    pen_seen $run 100 100
    remote camera nodot 1
    seen $run dots 1 1

    remote hand press HOME
    remote hand release HOME
    vantrel_end $run
    check "the $run run saw a light that was not there" only_lights $run 923,100
done
