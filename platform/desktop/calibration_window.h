// The desktop mode's calibration window: full screen over one screen of the desktop, at that
// screen's own resolution, and its keys.
//
// Serves:      the desktop mode with a display (not --headless): X11, Wayland, or SDL's own
//              drivers without a desktop.
// Gives:       where the screens lie (the one under the pointer, the whole desktop); a window
//              covering one of them, showing a picture of its size as the PNG files would,
//              opened and closed as the mode calibrates and hands the pen to the pointer; the
//              keys pressed in it, which mean what they mean in the board's window (A or Enter,
//              2 or C, H or Home, Escape). Closing it ends the mode.
// Limits:      where the desktop does not say where the pointer is (Wayland), the first screen.
// Depends on:  SDL2 video; the window keys' table (input/key_bindings.h).
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "gctypes.h"
#include "pointer/pointer.h"

namespace vantrel {

// What the keys asked for since the last look.
struct WindowKeys {
    u32 remoteButtons = 0;  // WPAD_BUTTON_* bits pressed
    bool padStart = false;  // Escape, as on the board
    bool closed = false;    // the window was closed
};

class CalibrationWindow {
   public:
    // Starts SDL's video. Throws ProgramEnd with status 1, naming SDL's reason, without a
    // display.
    static std::unique_ptr<CalibrationWindow> create();
    ~CalibrationWindow();

    // The screen under the pointer in the desktop around it.
    ScreenPlace screenUnderPointer() const;
    // The desktop around a screen given by the command line (in the desktop's coordinates):
    // every display's and that one's.
    ScreenPlace placeGiven(int width, int height, int x, int y) const;

    // Covers `place`'s screen, as one of the two calls above last placed it; black until the
    // first picture.
    void open(const ScreenPlace& place);
    void close();
    bool isOpen() const;
    // A picture of the screen's size, RGB565, row by row from the top.
    void show(const u16* picture);
    // The events since the last call.
    WindowKeys pump();

   private:
    struct Impl;
    explicit CalibrationWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace vantrel
