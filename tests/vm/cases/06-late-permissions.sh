# The first second of a Remote: its devices belong to root until udev has applied the rules,
# and here udev opens them up to the user only 300 ms after it made them, as a seat's rules
# do when they come late. Vantrel, running as an ordinary user and told of the Remote as soon
# as it appeared, takes it once they open, without a word about permissions, and names it as
# the driver knows it once the Remote has told what it is.
. "$SOURCE/tests/vm/lib.sh"

# udev notes each device as it made it, and opens it up 300 ms later (in busybox's shell and
# applets, which start at once even in the VM).
made=/run/vantrel-vm-made
late="usleep 300000; chmod 0666"
rules=/run/udev/rules.d/99-vantrel-vm-late.rules
mkdir -p /run/udev/rules.d
cat >"$rules" <<RULES
SUBSYSTEM=="input", KERNEL=="event*", DRIVERS=="wiimote", ACTION=="add", RUN+="/bin/busybox sh -c 'stat -c \"%%n %%a %%U:%%G\" \$env{DEVNAME} >>$made; $late \$env{DEVNAME}'"
SUBSYSTEM=="leds", KERNEL=="*:blue:p[0-3]", DRIVERS=="wiimote", ACTION=="add", RUN+="/bin/busybox sh -c '$late /sys%p/brightness'"
RULES
udevadm control --reload
trap 'rm -f "$rules"; udevadm control --reload; cleanup' EXIT

chmod 0777 .
home=$(mktemp -d)
chown nobody "$home"
VANTREL_AS=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$home")
vantrel_start late
wait_until "Vantrel to start" test -s late.vscript

remote_start camera
wait_until "Vantrel to take the Remote" said late "Wiimote #1 connected"
said late "Wiimote #1 connected: $(remote_path camera) (Wii Remote)" ||
    fail "the Remote was not named as the driver knows it: $(cat late.out)"
wait_until "Vantrel to read the camera" grep -q "mode 37" camera.log
remote camera press HOME
remote camera release HOME
vantrel_end late
! said late "cannot" || fail "Vantrel said: $(cat late.out)"
cp "$made" made.log
[ "$(grep -c " 660 root:input$" made.log)" = 3 ] ||
    fail "the devices were not root's and the input group's alone at first: $(cat made.log)"
