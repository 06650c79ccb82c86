# uinput for real: a device made through /dev/uinput is seen by evdev with the capabilities
# asked for, and the events written come back as written. vm-evdev, the checker, is the
# ground for other cases of devices that Vantrel makes.
. "$SOURCE/tests/vm/lib.sh"

device=$SOURCE/tests/vm/cases/07-uinput.device
"$TOOLS/vm-uinput" "$device" listening &
PIDS+=($!)
events=$(sed '1,/^---$/d' "$device" | grep -c .)
"$TOOLS/vm-evdev" "Vantrel VM pointer" "$events" listening >seen.txt ||
    fail "vm-evdev failed: $(cat seen.txt)"
diff -u "$SOURCE/tests/vm/cases/07-uinput.expected" seen.txt || fail "evdev saw another device"
