// What every presenter provides: show the canvas once a frame and wait for the retrace.
// Presenters live in this folder, one file each (headless, window).
#pragma once

#include <string>

#include "gctypes.h"

namespace vantrel {

struct TvMode {
    const char* name;
    int width;   // frame size
    int height;
    int rate;    // retraces per second
};

class Presenter {
public:
    virtual ~Presenter() = default;
    // Video is set up for this mode; the picture is on and black.
    virtual void open(const TvMode& mode) = 0;
    // The whole 640 x 480 RGB565 canvas, to be shown from the next retrace on.
    virtual void present(const u16* canvas) = 0;
    // Blocks until the next retrace (or returns at once where there is none to wait for).
    virtual void waitVSync() = 0;
};

// Shows nothing and never waits: the program runs as fast as it can.
class HeadlessPresenter : public Presenter {
public:
    void open(const TvMode&) override {}
    void present(const u16*) override {}
    void waitVSync() override {}
};

}  // namespace vantrel
