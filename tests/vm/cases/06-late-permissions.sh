# The first second of a Remote: its devices belong to root until udev has applied the rules,
# and here udev opens them up to the user only 300 ms after it made them, as a seat's rules
# do when they come late. Vantrel, running as an ordinary user and told of the Remote as soon
# as it appeared, takes it once they open, without a word about permissions, and names it as
# the driver knows it once the Remote has told what it is.
. "$SOURCE/tests/vm/lib.sh"

# udev notes each device as it was made and holds it until the gate opens (busybox's shell
# and applets, which start at once even here).
gate=/run/vantrel-vm-open-up
made=/run/vantrel-vm-made
wait_gate="while [ ! -e $gate ]; do usleep 20000; done"
rules=/run/udev/rules.d/99-vantrel-vm-late.rules
mkdir -p /run/udev/rules.d
cat >"$rules" <<RULES
SUBSYSTEM=="input", KERNEL=="event*", DRIVERS=="wiimote", ACTION=="add", RUN+="/bin/busybox sh -c 'stat -c \"%%n %%a %%U:%%G\" \$env{DEVNAME} >>$made; $wait_gate; chmod 0666 \$env{DEVNAME}'"
SUBSYSTEM=="leds", KERNEL=="*:blue:p[0-3]", DRIVERS=="wiimote", ACTION=="add", RUN+="/bin/busybox sh -c '$wait_gate; chmod 0666 /sys%p/brightness'"
RULES
udevadm control --reload
trap 'touch "$gate"; rm -f "$rules"; udevadm control --reload; cleanup' EXIT

chmod 0777 .
home=$(mktemp -d)
chown nobody "$home"
VANTREL_AS=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$home")
vantrel_start late
wait_until "Vantrel to start" test -s late.vscript

remote_start camera
wait_until "udev to make the Remote's three devices" eval '[ "$(grep -c . $made 2>/dev/null)" = 3 ]'
sleep 0.3
touch "$gate"
cp "$made" made.log
check "the devices were not root's and the input group's alone at first: $(cat made.log)" \
    eval '[ "$(grep -c " 660 root:input$" made.log)" = 3 ]'

wait_until "Vantrel to take the Remote" said late "Wiimote #1 connected"
said late "Wiimote #1 connected: $(remote_path camera) (Wii Remote)" ||
    fail "the Remote was not named as the driver knows it: $(cat late.out)"
wait_until "Vantrel to read the camera" grep -q "mode 37" camera.log
remote camera press HOME
remote camera release HOME
vantrel_end late
! said late "cannot" || fail "Vantrel said: $(cat late.out)"
