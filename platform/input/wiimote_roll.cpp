#include "input/wiimote_roll.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dimensions.h"

namespace vantrel {
namespace {

constexpr double kCentreX = kCameraWidth / 2.0;
constexpr double kCentreY = kCameraHeight / 2.0;

// The orientation constants are the driver's conventions as we read them; the perspective
// calibration absorbs a mirrored or turned picture, so a mistake here shows only on the test
// screen, never in the drawing.
//
// The driver's camera columns run from right to left as seen from behind the Remote (the
// sensor's picture is mirrored); its rows run from top to bottom.
constexpr bool kDriverColumnsMirrored = true;
// The driver's accelerometer x grows towards the Remote's left side (seen from behind, buttons
// up), so turning it clockwise makes x positive: +1.
//
// Only the product of kRollSign and the column mirroring matters to the roll: flipping one
// alone turns the correction the wrong way, doubling the Remote's roll instead of undoing it;
// flipping both mirrors the picture and keeps it upright, which the calibration absorbs.
// Worked case: a light to the right of the screen shows right of the centre while the Remote
// is level. Rolled 90° to the right (clockwise seen from behind), the Remote's top faces
// the light, so the camera sees it at the top of its view, at (512, 284) say; x reads +1 g,
// the roll is +90°, and the correction turns (512, 284) into (612, 384): still on the
// right. With kRollSign alone flipped, it would jump to (412, 384), on the left; with the
// mirroring alone flipped, it would show on the left while level and jump right when rolled.
// The test screen's check (docs/using.md): hold a light still and roll the camera Remote; its dot
// stays where it was.
constexpr double kRollSign = 1.0;

// Steadying: x and z are low-passed (a fifth of the way to each new reading per frame, about
// 20 frames to follow a 90° turn to within a degree); then the angle is held while the
// smoothed angle stays within a dead band of 6.5 counts' worth of angle (6.5 / |(x, z)|
// radians, 3.6° at 1 g), and follows it when it leaves the band until it has moved less than
// the band over 20 frames. Noise of ±2 counts on each axis moves the smoothed vector by at
// most 2.83 counts either way, an angle spread of at most 5.66 / |(x, z)|: inside the band,
// so a Remote at rest is held and its dots do not move once it has settled, 20 frames after
// connecting.
constexpr double kSmoothing = 0.2;
constexpr double kDeadBandCounts = 6.5;
// Below this length of (x, z) the Remote points nearly straight up or down and its roll
// cannot be told; the angle it had is kept.
constexpr double kMinRollCounts = 40.0;

double wrapAngle(double a) {
    return std::remainder(a, 2.0 * std::numbers::pi);
}

u32 pattern(long value) {
    return static_cast<u32>(static_cast<s32>(value));
}

}  // namespace

// The roll is the angle by which the Remote is turned clockwise about its pointing axis, as
// seen from behind it, from the accelerometer's x and z: atan2(x, z).
void RollFilter::step(int x, int z) {
    if (!started_) {
        fx_ = x;
        fz_ = z;
        started_ = true;
    } else {
        fx_ += kSmoothing * (x - fx_);
        fz_ += kSmoothing * (z - fz_);
    }
    const double length = std::hypot(fx_, fz_);
    if (length < kMinRollCounts) return;
    const double smoothed = std::atan2(kRollSign * fx_, fz_);
    const double band = kDeadBandCounts / length;
    if (holding_) {
        if (std::fabs(wrapAngle(smoothed - angle_)) <= band) return;
        holding_ = false;
        count_ = 0;
    }
    angle_ = smoothed;
    recent_[next_] = smoothed;
    next_ = (next_ + 1) % recent_.size();
    count_ = std::min(count_ + 1, kSettleFrames);
    if (count_ == kSettleFrames && spread() <= band) holding_ = true;
}

double RollFilter::spread() const {
    double low = 0, high = 0;
    for (double a : recent_) {
        const double d = wrapAngle(a - angle_);
        low = std::min(low, d);
        high = std::max(high, d);
    }
    return high - low;
}

// An invalid slot is empty (x = y = 0), and so is a slot the driver gives as (0, 0), whatever
// the roll: (0, 0) is what the kernel holds for a slot that has not reported since the Remote
// connected, and what the library gives for one that has not changed since it was opened,
// and it must not read as a light.
//
// A valid slot's position is turned into the view from behind the Remote (a light moving
// right as seen from behind it moves towards larger x; a light moving up, towards smaller y),
// then rotated about (512, 384) by the roll and rounded to whole pixels. Turned clockwise, the
// camera sees the world turned anticlockwise; the correction turns the dots clockwise by the
// same angle on the picture (y down), with (dx, dy) the position less the centre:
// x' = 512 + dx cos a − dy sin a, y' = 384 + dx sin a + dy cos a. At 90°, (612, 384) becomes
// (512, 484); at 180°, (612, 484) becomes (412, 284). A result below 0 is kept as its 32-bit
// two's-complement pattern; a dot that lands on exactly (0, 0) reads as an empty slot, as on
// the console.
ir_dot_t cameraDot(const IrSlot& slot, double roll) {
    ir_dot_t dot{};
    if (!slot.valid || (slot.x == 0 && slot.y == 0)) return dot;
    const int rx = kDriverColumnsMirrored ? kCameraWidth - 1 - slot.x : slot.x;
    const int ry = slot.y;
    const double dx = rx - kCentreX;
    const double dy = ry - kCentreY;
    const double c = std::cos(roll);
    const double s = std::sin(roll);
    dot.visible = 1;
    dot.x = pattern(std::lround(kCentreX + dx * c - dy * s));
    dot.y = pattern(std::lround(kCentreY + dx * s + dy * c));
    dot.rx = static_cast<s16>(rx);
    dot.ry = static_cast<s16>(ry);
    return dot;
}

}  // namespace vantrel
