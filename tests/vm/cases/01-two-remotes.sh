# Two Remotes on the real driver: Vantrel lights LED 1 on the first and LED 2 on the second,
# the camera, and a calibration and a stroke of the pen draw on the board. The host half
# replays the recording to the same picture and finds the stroke where the calibration put it.
. "$SOURCE/tests/vm/lib.sh"

remote_start hand
remote_ready hand
remote_start camera
remote_ready camera
remote camera dot 0 100 100 # a lamp, which the calibration takes as background

vantrel_start session
wait_until "LED 1 alone on the Remote in the hand" leds_are hand 1
wait_until "LED 2 alone on the camera Remote" leds_are camera 2
said session "Wiimote #1 connected: $(remote_path hand) (Wii Remote)" || fail "$(cat session.out)"
said session "Wiimote #2 connected: $(remote_path camera) (Wii Remote)" || fail "$(cat session.out)"
seen session dot 1 923,100

remote hand press A
remote hand release A
seen session held 0 A
calibrate session camera 1 1
stroke session camera 1 1 300 500 700 500 2
remote hand press HOME
remote hand release HOME
vantrel_end session
