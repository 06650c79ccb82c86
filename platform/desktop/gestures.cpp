/*
 * Turns the pen's position, one call a frame, into pointer events through a small state machine. A
 * touch starts as kHolding, where the pointer stays on the spot touched, and becomes kFollowing (a
 * drag) or kSpent (the right click is done) until the pen goes away. All times are differences of
 * frame_, so every frame must be reported through frame or unsureFrame.
 */
#include "desktop/gestures.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

// At least one frame for any time above zero, so that no setting above zero turns a gesture off.
long framesFor(double seconds, int framesPerSecond) {
    // Written as a negation so that a NaN also counts as off.
    if (!(seconds > 0)) return 0;
    // At 100 frames a second 0.3 s is 30 frames; 0.001 s rounds to 0 and is raised to 1.
    return std::max(1L, std::lround(seconds * framesPerSecond));
}

}  // namespace

PenGestures::PenGestures(const GestureSettings& settings)
    : dwellFrames_(framesFor(settings.dwellSeconds, settings.framesPerSecond)),
      holdOffFrames_(framesFor(settings.holdOffSeconds, settings.framesPerSecond)),
      doubleTapFrames_(framesFor(settings.doubleTapSeconds, settings.framesPerSecond)),
      slop_(settings.slopPixels) {}

// Compares squares, the limit included: with 10 pixels, a point 6 across and 8 down is near (100
// <= 100), one 8 and 7 away is not (113).
bool PenGestures::near(ScreenPixel a, ScreenPixel b, int pixels) const {
    const long dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy <= static_cast<long>(pixels) * pixels;
}

void PenGestures::moveTo(ScreenPixel at, std::vector<PointerEvent>* out) {
    // A still pen sends nothing. Before the first move pointer_ is empty and equals no pixel, so
    // that move is sent.
    if (pointer_ == at) return;
    pointer_ = at;
    out->push_back({PointerAction::kMove, PointerButton::kLeft, at.x, at.y});
}

void PenGestures::press(PointerButton button, std::vector<PointerEvent>* out) {
    button_ = button;
    pressed_ = true;
    // Pressed at the start of the touch, not where the pen is now, so a late press still begins
    // the drag at the spot touched.
    out->push_back({PointerAction::kPress, button, start_.x, start_.y});
}

void PenGestures::begin(ScreenPixel at, std::vector<PointerEvent>* out) {
    // Worked out before lastTap_ and rightArmed_ are cleared below. With the default settings the
    // touch must come within 40 frames and 20 pixels of the last tap.
    const bool secondTap = lastTap_ && frame_ - lastTapFrame_ <= doubleTapFrames_ &&
                           near(at, *lastTap_, 2 * slop_) && !rightArmed_;
    start_ = secondTap ? *lastTap_ : at;
    startFrame_ = frame_;
    pressed_ = false;
    touch_ = Touch::kHolding;
    lastTap_.reset();
    // The move goes out before any press, so the button goes down with the pointer already there.
    moveTo(start_, out);
    if (rightArmed_) {
        rightArmed_ = false;
        press(PointerButton::kRight, out);
    } else if (dwellFrames_ == 0 || secondTap) {
        press(PointerButton::kLeft, out);
    }
}

void PenGestures::end(std::vector<PointerEvent>* out) {
    if (touch_ == Touch::kHolding) {
        // A tap: a click at the spot touched, whether or not its press has been sent.
        if (!pressed_) press(PointerButton::kLeft, out);
        out->push_back({PointerAction::kRelease, button_, start_.x, start_.y});
        // Only a left click can be the first half of a double click.
        if (button_ == PointerButton::kLeft) {
            lastTap_ = start_;
            lastTapFrame_ = frame_;
        }
    } else if (touch_ == Touch::kFollowing && pressed_) {
        out->push_back({PointerAction::kRelease, button_, pointer_->x, pointer_->y});
    }
    pressed_ = false;
    touch_ = Touch::kNone;
}

void PenGestures::frame(std::optional<ScreenPixel> pen, std::vector<PointerEvent>* out) {
    frame_++;
    if (!pen) {
        if (touch_ != Touch::kNone) end(out);
        return;
    }
    const ScreenPixel at = *pen;
    switch (touch_) {
        case Touch::kNone:
            begin(at, out);
            break;
        case Touch::kHolding:
            // Tested before the dwell, so a pen that leaves the spot on the very frame the dwell
            // runs out drags.
            if (!near(at, start_, slop_)) {
                // The pen has left the spot: a drag from where it touched.
                if (!pressed_) press(PointerButton::kLeft, out);
                touch_ = Touch::kFollowing;
                moveTo(at, out);
            } else if (!pressed_ && frame_ - startFrame_ >= dwellFrames_) {
                out->push_back({PointerAction::kPress, PointerButton::kRight, start_.x, start_.y});
                out->push_back(
                    {PointerAction::kRelease, PointerButton::kRight, start_.x, start_.y});
                touch_ = Touch::kSpent;
            } else if (pressed_ && frame_ - startFrame_ >= holdOffFrames_) {
                touch_ = Touch::kFollowing;
                moveTo(at, out);
            }
            break;
        case Touch::kFollowing:
            moveTo(at, out);
            break;
        // The rest of the touch is ignored until the pen goes away, so the pointer stays where it
        // right-clicked.
        case Touch::kSpent:
            break;
    }
}

void PenGestures::unsureFrame() {
    frame_++;
}

// An armed right click survives this. Calling it twice sends one release, as pressed_ is cleared.
void PenGestures::releaseAll(std::vector<PointerEvent>* out) {
    if (pressed_ && pointer_)
        out->push_back({PointerAction::kRelease, button_, pointer_->x, pointer_->y});
    pressed_ = false;
    touch_ = Touch::kNone;
    lastTap_.reset();
}

}  // namespace vantrel
