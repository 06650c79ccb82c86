// The pointer of an X11 desktop, moved and clicked through the X server's XTest extension.
//
// Serves:      X11 desktops where /dev/uinput cannot be opened: it works without any set-up.
// Gives:       the X pointer moved to the pen and its buttons 1 and 3 pressed and released, as
//              the server's own input; a button the pen holds down is released when the mode
//              ends however it ends.
// Limits:      X11 only: under Wayland, XWayland's XTest reaches only the X programs, so auto
//              passes it over there. The screen's place is taken in the X screen's root window.
// Depends on:  libX11, libXtst; DISPLAY.
#pragma once

#include "pointer/pointer.h"

namespace vantrel {

extern const PointerBackend kXtestPointer;

}  // namespace vantrel
