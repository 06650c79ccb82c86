// Closing a window the way a window manager does, kept apart because Xlib's macros clash
// with GoogleTest's names.
#pragma once

#include <string>

// Sends WM_DELETE_WINDOW to the window; false if the display cannot be opened.
bool closeWindow(const std::string& display, unsigned long window);
