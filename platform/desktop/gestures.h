// What the pen does to the pointer: presses, drags, taps, right clicks, from the pen's
// position frame by frame.
//
// Serves:      the desktop mode, over whichever pointer backend it drives.
// Gives:       pointer events in the screen's pixels:
//              - the pen's light appearing moves the pointer there and presses the left button;
//                moving with the light on drags; the light going away releases;
//              - a tap is a click at the spot touched: for the first moments of a touch, moves
//                within a few pixels of that spot do not move the press;
//              - holding the pen still on one spot for the dwell time is a right click instead:
//                while that can still happen, the left press waits until the pen leaves the
//                spot or goes away, so a right click never follows a left one (which would
//                open the link under it first);
//              - after armRightClick (B on a Remote), the next touch presses the right button;
//              - a tap soon after another, near it, lands on exactly the same pixel and presses
//                at once, so the receiver takes the two as a double click as it does a mouse's.
// Limits:      one pen; time is counted in frames at the rate given.
// Depends on:  the pointer's events (pointer/pointer_event.h).
#pragma once

#include <optional>
#include <vector>

#include "pointer/pointer_event.h"

namespace vantrel {

struct ScreenPixel {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPixel&) const = default;
};

struct GestureSettings {
    int framesPerSecond = 100;
    double dwellSeconds = 1.0;      // holding still this long is a right click; 0: never
    double holdOffSeconds = 0.3;    // the first moments of a touch, in which the press holds
    int slopPixels = 10;            // how far a tap may wander and stay a tap
    double doubleTapSeconds = 0.4;  // from a tap's end to the next touch, for a double click
};

class PenGestures {
   public:
    explicit PenGestures(const GestureSettings& settings);

    // One frame: the pen at `pen`, or away. Appends what the pointer must do to `out`.
    void frame(std::optional<ScreenPixel> pen, std::vector<PointerEvent>* out);
    // A frame in which the pen cannot be told (two lights or more): nothing changes, but the
    // frame counts.
    void unsureFrame();
    // The next touch is a right click.
    void armRightClick() { rightArmed_ = true; }
    bool rightArmed() const { return rightArmed_; }
    // Releases whatever button is down, where the pointer is, and forgets the touch under way
    // (the mode ends, or calibrates again).
    void releaseAll(std::vector<PointerEvent>* out);

   private:
    enum class Touch { kNone, kHolding, kFollowing, kSpent };

    void begin(ScreenPixel at, std::vector<PointerEvent>* out);
    void end(std::vector<PointerEvent>* out);
    void moveTo(ScreenPixel at, std::vector<PointerEvent>* out);
    void press(PointerButton button, std::vector<PointerEvent>* out);
    bool near(ScreenPixel a, ScreenPixel b, int pixels) const;

    long dwellFrames_;
    long holdOffFrames_;
    long doubleTapFrames_;
    int slop_;

    long frame_ = 0;
    Touch touch_ = Touch::kNone;
    ScreenPixel start_;  // where the touch under way presses
    long startFrame_ = 0;
    bool pressed_ = false;  // the touch's button is down
    PointerButton button_ = PointerButton::kLeft;
    bool rightArmed_ = false;
    std::optional<ScreenPixel> pointer_;  // where the pointer was last sent
    std::optional<ScreenPixel> lastTap_;
    long lastTapFrame_ = 0;
};

}  // namespace vantrel
