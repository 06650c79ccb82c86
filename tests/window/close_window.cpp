/*
 * Each call opens and closes its own display connection; the manager check gets its answer through
 * a process-wide error handler and flag, so calls must not overlap.
 */
#include "close_window.h"

#include <X11/Xlib.h>

bool closeWindow(const std::string& display, unsigned long window) {
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // An empty event mask sends this to the client that created the window, whatever events it
    // selected.
    XSendEvent(d, window, False, NoEventMask, &e);
    XFlush(d);
    XCloseDisplay(d);
    return true;
}

namespace {
bool refused = false;
int noteRefusal(Display*, XErrorEvent* e) {
    refused = refused || e->error_code == BadAccess;
    return 0;
}
}  // namespace

bool windowManagerRuns(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) return false;
    // Only one client may redirect the root's children: if that is refused, a manager does.
    refused = false;
    XErrorHandler before = XSetErrorHandler(noteRefusal);
    XSelectInput(d, DefaultRootWindow(d), SubstructureRedirectMask);
    // The refusal arrives asynchronously, so wait for it while noteRefusal is still installed;
    // Xlib's default handler would end the process.
    XSync(d, False);
    XSetErrorHandler(before);
    XCloseDisplay(d);
    return refused;
}
