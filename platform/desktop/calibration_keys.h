// The calibration window's keys as the Remotes' buttons, in the samples themselves, so that
// a recording of a desktop session replays them.
//
// Serves:      the desktop mode with its calibration window.
// Gives:       the session's samples, with the keys pressed in the window since the last
//              sample pressing their buttons for one frame on the camera Remote (else the first
//              Remote connected), and Escape pressing the pad's Start. A closed window ends the
//              input, as the board's does.
// Limits:      with no Remote connected, only Escape and closing the window do anything.
// Depends on:  the calibration window.
#pragma once

#include <memory>

#include "desktop/calibration_window.h"
#include "input/source.h"

namespace vantrel {

class CalibrationKeys : public InputSource {
   public:
    // `window` must outlive this.
    CalibrationKeys(std::unique_ptr<InputSource> session, CalibrationWindow* window);

    Sample startup() override { return session_->startup(); }
    std::optional<Sample> next() override;
    bool live() const override { return session_->live(); }

    void setCamera(int channel) { camera_ = channel; }

   private:
    std::unique_ptr<InputSource> session_;
    CalibrationWindow* window_;
    int camera_ = 1;
};

}  // namespace vantrel
