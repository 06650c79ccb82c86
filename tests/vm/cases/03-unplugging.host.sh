# The title while the camera Remote was gone, and at the end with it back: each the same as
# the title of a made-up session with the Remotes so.
. "$SOURCE/tests/vm/host_lib.sh"

replays_to session
# The recording, with a screenshot of the first frame without the camera Remote.
awk '{ print } /^remote 1 off$/ { gone = 1 } gone == 1 && /^frame/ { print "screenshot gone.png"; gone = 2 }' \
    session.vscript >cut.vscript
"$VANTREL" --headless --script cut.vscript --screenshot /dev/null
printf 'remote 0 on\nframe 5\n' >expected-gone.vscript
"$VANTREL" --headless --script expected-gone.vscript --screenshot expected-gone.png
n=$(differing_pixels gone.png expected-gone.png)
[ "$n" = 0 ] || fail "the title with the camera Remote gone is not the title that asks for it ($n pixels differ)"
printf 'remote 0 on\nremote 1 on\nframe 5\n' >expected-back.vscript
"$VANTREL" --headless --script expected-back.vscript --screenshot expected-back.png
n=$(differing_pixels session.png expected-back.png)
[ "$n" = 0 ] || fail "the title with the camera Remote back is not the title of a connected one ($n pixels differ)"
