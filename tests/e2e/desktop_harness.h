// What the desktop mode's tests share: the map the four calibration touches make, worked out
// here from the touches and the targets alone; the script lines of a desktop session; and the
// pointer log read back.
#pragma once

#include <string>
#include <vector>

#include "harness.h"

namespace e2e {

// The camera position of each touch, in the order of the targets: top left, top right,
// bottom left, bottom right, a tenth of the screen in from each corner.
struct Touches {
    Dot at[4];
};
// A camera looking at the screen from below and to the left.
extern const Touches kTouches;
// The lamp the camera sees all along, far from every pen position used.
extern const Dot kDesktopLamp;

// The perspective map carrying each touch onto its target on a screen of `width` x `height`
// pixels, solved as a linear system in double precision.
class TouchMap {
   public:
    TouchMap(const Touches& touches, int width, int height);
    // Where a camera position lands on the screen, in pixels, unclamped.
    void land(double cameraX, double cameraY, double* x, double* y) const;
    // The pixel the pointer should be at for the pen at `camera`: at the nearest edge when it
    // lands off the screen.
    int pixelX(const Dot& camera) const;
    int pixelY(const Dot& camera) const;

   private:
    double h_[9];
    int width_, height_;
};

// Both Remotes on, the camera (channel 1) seeing the lamp, for a while.
std::string desktopStart();
// The camera's slots: the lamp and the pens given.
std::string cameraSees(const std::vector<Dot>& pens);
// Lit for `frames` frames at `pen`, then dark for `dark` frames.
std::string touch(const Dot& pen, int frames = 3, int dark = 3);
// The four touches of a calibration.
std::string calibration(const Touches& touches = kTouches);

struct LoggedEvent {
    long frame = 0;
    std::string what;  // "move", "press left", "release right", ...
    int x = 0;
    int y = 0;
};
// The pointer log's lines; a line not of its form fails the test.
std::vector<LoggedEvent> readPointerLog(const std::string& path);
std::string describe(const std::vector<LoggedEvent>& events);

}  // namespace e2e
