# Unplugging mid-session: the camera Remote's HID device is destroyed, as when it goes out
# of range; the title asks for it again. Plugged in again it is back as Wiimote #2, the lowest
# free number, with LED 2 lit again. The host half finds "Please connect Wiimote #2." on the
# title where the recording has it gone.
. "$SOURCE/tests/vm/lib.sh"

remote_start hand
remote_ready hand
remote_start camera
remote_ready camera
vantrel_start session
wait_until "LED 1 on the Remote in the hand" leds_are hand 1
wait_until "LED 2 on the camera Remote" leds_are camera 2
seen session remote 1 on

remote camera unplug
wait_until "Vantrel to see the camera Remote go" said session "Wiimote #2 went away"
seen session remote 1 off

remote camera plug
remote_ready camera
wait_until "Vantrel to take the camera Remote again" \
    said session "Wiimote #2 connected: $(remote_path camera) (Wii Remote)"
[ "$(grep -c "Wiimote #2 connected" session.out)" = 2 ] || fail "$(cat session.out)"
wait_until "LED 2 on the camera Remote, plugged in again" leds_are camera 2
seen session remote 1 on
remote hand press HOME
remote hand release HOME
vantrel_end session
