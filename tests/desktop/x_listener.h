// A window of the test's own on an X server, covering its screen, that hears what reaches it:
// button presses and releases, pointer motion, and other windows coming and going on the
// screen. Kept apart from the tests because Xlib's macros clash with GoogleTest's names.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct XSeen {
    // kWindowShown: another window mapped; kWindowGone: one of those destroyed.
    enum class Kind { kPress, kRelease, kMotion, kWindowShown, kWindowGone };
    Kind kind;
    int button = 0;  // kPress, kRelease: 1 left, 3 right
    int x = 0;       // in the screen's pixels; for a window shown, its place and size
    int y = 0;
    int width = 0;
    int height = 0;
};

class XListener {
   public:
    // Opens `display` and maps the window, once the server says it is mapped; ok() says
    // whether all that worked.
    explicit XListener(const std::string& display);
    ~XListener();
    bool ok() const;

    // Takes in what the server sends until `enough` holds for all that was heard, or the
    // timeout; false on the timeout.
    bool hear(const std::function<bool(const std::vector<XSeen>&)>& enough,
              std::chrono::milliseconds timeout);
    const std::vector<XSeen>& heard() const;
    void forget();
    // Where the X pointer is now, in the screen's pixels.
    bool pointer(int* x, int* y) const;

   private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
