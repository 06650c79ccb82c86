// A real camera Remote's roll: measured from its accelerometer, steadied, and undone on its
// camera's dots, so that a Remote lying at a slant still gives an upright picture.
//
// Limits: a Remote held near vertical keeps the roll it had; a turn of less than about 4
// degrees is not followed (so that a Remote at rest gives still dots).
#pragma once

#include <array>

#include "input/wiimote_backend.h"
#include "wpad.h"

namespace vantrel {

// Steadies the roll angle read each frame from the accelerometer's x and z.
class RollFilter {
   public:
    void step(int x, int z);
    double angle() const { return angle_; }  // radians, clockwise as seen from behind

   private:
    static constexpr int kSettleFrames = 20;
    double spread() const;

    bool started_ = false;
    bool holding_ = false;
    double fx_ = 0, fz_ = 0;
    double angle_ = 0;
    std::array<double, kSettleFrames> recent_{};
    size_t next_ = 0;
    int count_ = 0;
};

// A slot as the driver reports it, in the console's terms: the view from behind the Remote,
// turned back by `roll`, in whole camera pixels; an empty slot for an invalid one.
ir_dot_t cameraDot(const IrSlot& slot, double roll);

}  // namespace vantrel
