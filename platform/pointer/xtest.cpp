/*
 * Moves and clicks the X11 pointer through the XTest extension. createXtest decides whether this
 * backend suits the session, opens the display and checks for the extension, then hands the
 * connection to an XtestPointer. That object sends the events and remembers which buttons it
 * holds, so that its destructor can let them go before closing the connection.
 */
#include "pointer/xtest.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>

namespace vantrel {

namespace {

// X numbers the buttons left 1, middle 2, right 3.
unsigned int xButton(PointerButton button) {
    return button == PointerButton::kLeft ? 1 : 3;
}

class XtestPointer : public Pointer {
   public:
    XtestPointer(Display* display, const ScreenPlace& place) : display_(display), place_(place) {}
    ~XtestPointer() override {
        // The X server does not release a faked press by itself, so a button still held here would
        // stay down for the whole desktop.
        for (PointerButton b : {PointerButton::kLeft, PointerButton::kRight})
            if (held(b)) XTestFakeButtonEvent(display_, xButton(b), False, CurrentTime);
        // Closing also sends what is still queued, so the releases above reach the server without
        // a flush.
        XCloseDisplay(display_);
    }

    void send(const std::vector<PointerEvent>& events, long) override {
        for (const PointerEvent& e : events) {
            // The move goes out for presses and releases too, ahead of the button, so a click
            // lands at its own position. Screen -1 means the one the pointer is on.
            XTestFakeMotionEvent(display_, -1, place_.x + e.x, place_.y + e.y, CurrentTime);
            if (e.action == PointerAction::kMove) continue;
            const bool down = e.action == PointerAction::kPress;
            XTestFakeButtonEvent(display_, xButton(e.button), down ? True : False, CurrentTime);
            held(e.button) = down;
        }
        // Xlib queues requests; without the flush, a frame's events could wait in the buffer until
        // some later call.
        XFlush(display_);
    }

   private:
    // Returns a reference so that send can set the flag and the destructor can read it through the
    // same choice.
    bool& held(PointerButton b) { return b == PointerButton::kLeft ? leftHeld_ : rightHeld_; }

    Display* display_;
    ScreenPlace place_;
    bool leftHeld_ = false;
    bool rightHeld_ = false;
};

// Either variable is enough, and an empty WAYLAND_DISPLAY counts as not set.
bool underWayland() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* session = std::getenv("XDG_SESSION_TYPE");
    return (wayland != nullptr && *wayland != '\0') ||
           (session != nullptr && std::string(session) == "wayland");
}

PointerChoice createXtest(const PointerContext& context) {
    // Naming the backend skips this test; the note below then warns about the limit instead.
    if (!context.chosenByName && underWayland())
        return {nullptr,
                "this is a Wayland desktop, where XTest reaches only the X programs (give "
                "--pointer xtest to use it all the same)",
                {}};
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        const char* name = std::getenv("DISPLAY");
        return {nullptr,
                name == nullptr || *name == '\0' ? std::string("no X display (DISPLAY is not set)")
                                                 : std::string("cannot open the X display ") + name,
                {}};
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        // No XtestPointer owns the connection yet, so it is closed here.
        XCloseDisplay(display);
        return {nullptr, "the X server has no XTest extension", {}};
    }
    std::string note = "the pen moves the X pointer through XTest";
    if (underWayland()) note += " (under Wayland, only over X programs)";
    return {std::make_unique<XtestPointer>(display, context.place), {}, note};
}

}  // namespace

const PointerBackend kXtestPointer = {
    .name = "xtest",
    .description = "the X11 pointer, through the XTest extension",
    .kind = PointerBackend::Kind::kPointer,
    .create = createXtest,
};

}  // namespace vantrel
