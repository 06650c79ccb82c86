// What the window tests ask of X itself (closing a window the way a window manager does,
// whether a window manager runs), kept apart because Xlib's macros clash with GoogleTest's
// names.
#pragma once

#include <string>

// Sends WM_DELETE_WINDOW to the window; false if the display cannot be opened.
bool closeWindow(const std::string& display, unsigned long window);

// Whether a window manager holds the display's root window; false too if the display cannot be
// opened.
bool windowManagerRuns(const std::string& display);
