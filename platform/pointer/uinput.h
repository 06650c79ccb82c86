// The pointer as a virtual input device of the kernel's, through uinput and libevdev.
//
// Serves:      every desktop: X11, Wayland and the Linux console take the device as they take
//              a mouse, with nothing to set up beyond access to /dev/uinput.
// Gives:       an absolute pointing device named "Vantrel pen" with a left and a right button
//              (the form of a virtual machine's tablet), whose axes span the whole desktop, so
//              a position on the calibrated screen is its place in the desktop.
// Limits:      needs write access to /dev/uinput: the package's udev rule gives it to the
//              user at the screen and to the input group; without it, one line says what to do.
// Depends on:  libevdev; the kernel's uinput module.
#pragma once

#include "pointer/pointer.h"

namespace vantrel {

// The device's name, as desktops and evdev show it.
extern const char* const kUinputDeviceName;

extern const PointerBackend kUinputPointer;

}  // namespace vantrel
