// A lost X display (the X server ended: a log-out, a crash of the display server) is noticed
// rather than left to Xlib, which would print a line and end the process from inside whatever
// call found it, losing the board and every output. Xlib is told to come back instead, the
// display counts as lost, and every later call on it fails quietly, so that the window
// presenter can end the session at the end of the frame as a signal does.
//
// Serves:      the window presenter on SDL's x11 driver; on any other, nothing happens.
// Limits:      one display, the window's.
// Depends on:  libX11 1.7 or later (XSetIOErrorExitHandler), SDL2's window manager info.
#pragma once

#include <optional>
#include <string>

struct SDL_Window;

namespace vantrel {

// From here on, a loss of the X display `window` is on is noticed.
void watchX11Display(SDL_Window* window);
// The name of the display (":0") once it has been lost; nothing while it is there.
std::optional<std::string> lostX11Display();

}  // namespace vantrel
