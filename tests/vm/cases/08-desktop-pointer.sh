# The desktop mode's pointer through the kernel's own uinput: the device Vantrel makes is seen
# by evdev with the capabilities it asks for, and a scripted tap, drag and right clicks come
# back as the events a desktop gets: those of the pointer log, which the headless tests hold
# to the calibration's map.
. "$SOURCE/tests/vm/lib.sh"

script=$SOURCE/tests/vm/cases/08-desktop-pointer.vscript
desktop=(--headless --desktop --screen 1920x1080 --smooth off)

# What the pointer does, from a run with the log alone.
"$VANTREL" "${desktop[@]}" --script "$script" --pointer-log alone.log >alone.out 2>&1 ||
    fail "Vantrel with the pointer log alone failed: $(cat alone.out)"
for event in "press left" "release left" "press right" "release right"; do
    check "the session makes a $event" grep -q " $event " alone.log
done
# Each event as evdev reports it: the axes that change, the button, the end of the report.
awk '{
    if ($2 == "move") { nx = $3; ny = $4; key = "" }
    else { nx = $4; ny = $5; key = ($3 == "left" ? "BTN_LEFT" : "BTN_RIGHT"); value = ($2 == "press") }
    if (nx != x) print "EV_ABS ABS_X " nx
    if (ny != y) print "EV_ABS ABS_Y " ny
    x = nx; y = ny
    if (key != "") print "EV_KEY " key " " value
    print "EV_SYN SYN_REPORT 0"
}' alone.log >events.expected
events=$(grep -c . events.expected)

# The script comes through a pipe that Vantrel opens only once its device is there, so that
# vm-evdev listens before the first event; it ends in a long wait, so that the device stays
# until vm-evdev has read every event, and then a signal ends the session.
mkfifo "$PIPES/session"
"$VANTREL" "${desktop[@]}" --pointer uinput --script "$PIPES/session" --pointer-log uinput.log \
    >uinput.out 2>&1 &
vantrel=$!
PIDS+=($vantrel)
"$TOOLS/vm-evdev" "Vantrel pen" "$events" listening >seen.txt &
evdev=$!
PIDS+=($evdev)
wait_until "vm-evdev to listen" test -e listening
{
    cat "$script"
    echo "frame 100000000"
} >"$PIPES/session"
wait "$evdev" || fail "vm-evdev failed: $(cat seen.txt)"
kill -TERM "$vantrel"
status=0
wait "$vantrel" || status=$?
[ "$status" -eq 143 ] || fail "Vantrel ended with status $status, not 143: $(cat uinput.out)"

check "Vantrel said it moves the pointer through uinput" grep -q 'through uinput ("Vantrel pen"' uinput.out
sed '/^EV_/,$d' seen.txt >capabilities.seen
check "evdev sees the capabilities asked for" \
    diff -u "$SOURCE/tests/vm/cases/08-desktop-pointer.expected" capabilities.seen
sed -n '/^EV_/,$p' seen.txt >events.seen
check "evdev hears the pointer's events" diff -u events.expected events.seen
check "the run through uinput made the same events" cmp -s alone.log uinput.log
