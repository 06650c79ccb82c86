// Says when a calibration cannot draw. Four touches at two coinciding spots, or three on one
// line, make a perspective warp that maps no pen position onto the canvas: the calibration
// completes as the system defines it, the drawing screen opens, and the pen draws nothing.
// On entering the drawing screen with such a calibration the program says so on standard
// error and in the window, with the way out (A calibrates again).
//
// Reads only the watched system (watch/system_watch.h), once a frame; computes on its own, in
// double precision; never touches what the system draws.
#pragma once

#include <iosfwd>

#include "video/presenter.h"
#include "watch/system_watch.h"

namespace vantrel {

// Whether the warp that carries the four captures (normalized camera coordinates) onto the
// four targets (normalized screen coordinates), corner for corner, maps some position of
// the camera's picture onto the canvas. False for coinciding or collinear captures, and for
// anything not finite.
bool calibrationCanDraw(const NormPoint captures[4], const NormPoint targets[4]);

class DegenerateCalibrationWarning {
   public:
    // Both must outlive it; `presenter` may be null.
    DegenerateCalibrationWarning(std::ostream& messages, Presenter* presenter);
    // After each presented frame, with the system as it is now.
    void afterFrame(const SystemView& view);

    static const char* const kTitleText;

   private:
    std::ostream& messages_;
    Presenter* presenter_;
    bool drawing_ = false;
    bool warned_ = false;
};

}  // namespace vantrel
