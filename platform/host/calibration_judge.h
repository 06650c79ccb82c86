// Judges each calibration as the drawing screen opens with it (after the four touches, and on
// coming back to a stored one): how much of the camera's view the four touches take, how
// finely the camera sees the board, and whether the touches went round the targets in their
// order. Says it on standard error and in the window; a calibration out of order gets a
// warning until the drawing screen is left, as one that cannot draw does (host/
// degenerate_warning.h, which speaks for those alone). The system takes every calibration as
// it always has.
//
// Reads only the watched system (watch/system_watch.h), once a frame; computes on its own, in
// double precision; never touches what the system draws.
#pragma once

#include <iosfwd>

#include "video/presenter.h"
#include "watch/system_watch.h"

namespace vantrel {

struct CalibrationJudgement {
    enum class Verdict {
        kGood,        // the touches take about 40 % of the view or more
        kFair,        // 25 % to 40 %: it works, coarser
        kPoor,        // under 25 %
        kOutOfOrder,  // the touches make a crossed or folded shape
        kCannotDraw,  // the degenerate warning's (touches at one spot, three on one line)
    };
    Verdict verdict = Verdict::kCannotDraw;
    double share = 0;     // of the camera's 1024 x 768 view that the four touches enclose
    double fineness = 0;  // camera pixels per board pixel, in the worst direction at the worst
                          // of the four touched corners
};

// The captures in normalized camera coordinates and the targets in normalized screen
// coordinates, corner for corner (top-left, top-right, bottom-left, bottom-right).
CalibrationJudgement judgeCalibration(const NormPoint captures[4], const NormPoint targets[4]);

class CalibrationJudge {
   public:
    static constexpr double kGoodShare = 0.40;
    static constexpr double kPoorShare = 0.25;

    // Both must outlive it; `presenter` may be null. `simulatedCamera`: the advice names
    // --sim-view instead of moving the Remote.
    CalibrationJudge(std::ostream& messages, Presenter* presenter, bool simulatedCamera);
    // After each presented frame, with the system as it is now.
    void afterFrame(const SystemView& view);

    static const char* const kOutOfOrderText;

   private:
    void say(const CalibrationJudgement& judgement);

    std::ostream& messages_;
    Presenter* presenter_;
    bool simulatedCamera_;
    bool drawing_ = false;
    bool warned_ = false;
};

}  // namespace vantrel
