/*
 * Opens an X connection, lays a window over the whole screen and turns the events that reach it
 * into a growing list of XSeen records. The constructor subscribes to the window and the root and
 * pumps events until the window is mapped; after that hear() does the pumping, one event at a time
 * through next() and take(), so events that come between calls wait unread. Callers check ok()
 * first, since hear() and pointer() use the display without testing it for null. forget() empties
 * the list so that old events can't satisfy a later hear().
 */
#include "x_listener.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <map>
#include <set>

namespace {
using Clock = std::chrono::steady_clock;
}

struct XListener::Impl {
    Display* display = nullptr;
    Window window = 0;
    bool mapped = false;
    std::vector<XSeen> heard;
    std::map<Window, XSeen> places;  // the other windows' places, as last told
    std::set<Window> shown;          // the other windows mapped, until they are destroyed

    void take(const XEvent& e) {
        switch (e.type) {
            case ButtonPress:
            case ButtonRelease:
                if (e.xbutton.window != window) break;
                heard.push_back(
                    {e.type == ButtonPress ? XSeen::Kind::kPress : XSeen::Kind::kRelease,
                     static_cast<int>(e.xbutton.button), e.xbutton.x_root, e.xbutton.y_root});
                break;
            case MotionNotify:
                if (e.xmotion.window != window) break;
                heard.push_back({XSeen::Kind::kMotion, 0, e.xmotion.x_root, e.xmotion.y_root});
                break;
            case CreateNotify:
                places[e.xcreatewindow.window] = {
                    XSeen::Kind::kWindowShown, 0,
                    e.xcreatewindow.x,         e.xcreatewindow.y,
                    e.xcreatewindow.width,     e.xcreatewindow.height};
                break;
            case ConfigureNotify:
                if (e.xconfigure.window != window)
                    places[e.xconfigure.window] = {XSeen::Kind::kWindowShown,
                                                   0,
                                                   e.xconfigure.x,
                                                   e.xconfigure.y,
                                                   e.xconfigure.width,
                                                   e.xconfigure.height};
                break;
            case MapNotify:
                if (e.xmap.window == window)
                    mapped = true;
                else if (places.count(e.xmap.window) != 0) {
                    // The map event carries no geometry, so the place last told by a create or
                    // configure event is used. A window that has had neither isn't in places and
                    // goes unreported.
                    heard.push_back(places[e.xmap.window]);
                    shown.insert(e.xmap.window);
                }
                break;
            case DestroyNotify:
                // erase returns 0 for a window that was not reported as shown, so kWindowGone
                // always follows a kWindowShown.
                if (shown.erase(e.xdestroywindow.window) != 0)
                    heard.push_back({XSeen::Kind::kWindowGone});
                break;
            default:
                break;
        }
    }

    // Handles one event, waiting for it until the given time. What is already queued is taken even
    // when that time has passed, and true means an event was read, not that heard grew.
    bool next(Clock::time_point until) {
        // XPending also flushes requests not yet sent, such as the constructor's XMapWindow.
        while (XPending(display) == 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            if (left.count() <= 0) return false;
            pollfd p{ConnectionNumber(display), POLLIN, 0};
            // Sleeps at most 100 ms at a stretch, then looks at the queue and the clock again.
            poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
        }
        XEvent e;
        XNextEvent(display, &e);
        take(e);
        return true;
    }
};

XListener::XListener(const std::string& name) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.display = XOpenDisplay(name.c_str());
    if (m.display == nullptr) return;
    const int screen = DefaultScreen(m.display);
    const Window root = RootWindow(m.display, screen);
    XSetWindowAttributes attributes{};
    // Placed exactly over the screen, whatever a window manager would do.
    attributes.override_redirect = True;
    attributes.event_mask =
        ButtonPressMask | ButtonReleaseMask | PointerMotionMask | StructureNotifyMask;
    m.window =
        XCreateWindow(m.display, root, 0, 0, static_cast<unsigned>(DisplayWidth(m.display, screen)),
                      static_cast<unsigned>(DisplayHeight(m.display, screen)), 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
    // Selected after the window is created, so its own CreateNotify doesn't put it into places.
    XSelectInput(m.display, root, SubstructureNotifyMask);
    XMapWindow(m.display, m.window);
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (!m.mapped && m.next(until)) {
    }
    // Drops what came in before the window was mapped, but keeps the places learned meanwhile.
    m.heard.clear();
}

XListener::~XListener() {
    if (impl_->display != nullptr) XCloseDisplay(impl_->display);
}

bool XListener::ok() const {
    return impl_->display != nullptr && impl_->mapped;
}

bool XListener::hear(const std::function<bool(const std::vector<XSeen>&)>& enough,
                     std::chrono::milliseconds timeout) {
    Impl& m = *impl_;
    const auto until = Clock::now() + timeout;
    // The condition is tested before waiting, so events from earlier calls count towards it.
    while (!enough(m.heard))
        if (!m.next(until)) return false;
    return true;
}

const std::vector<XSeen>& XListener::heard() const {
    return impl_->heard;
}

void XListener::forget() {
    impl_->heard.clear();
}

bool XListener::pointer(int* x, int* y) const {
    Window rootBack = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned int mask = 0;
    // The result is zero when the pointer is on another screen of the display.
    return XQueryPointer(impl_->display, DefaultRootWindow(impl_->display), &rootBack, &child, x, y,
                         &wx, &wy, &mask) != 0;
}
