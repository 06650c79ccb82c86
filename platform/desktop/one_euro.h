// Smoothing the pen's position: the One Euro filter, a low-pass filter whose cut-off rises
// with the pen's speed, so that a slow or still pen is steadied and a fast one followed with
// little lag.
//
// Serves:      the desktop mode (--smooth off|low|high), where a camera pixel of jitter is
//              several pixels of a large desktop.
// Gives:       each frame's position, filtered; the first position after a reset passes
//              unchanged, so a touch begins exactly where the pen touched.
// Limits:      one pen; a steady frame rate (the filter counts frames, not clock time).
// Depends on:  nothing.
#pragma once

namespace vantrel {

enum class Smoothing { kOff, kLow, kHigh };

// "off", "low" or "high", as the command line names them.
const char* smoothingName(Smoothing smoothing);

struct OneEuroSettings {
    double minCutoffHz = 0;  // the cut-off of a still pen; 0: no filtering at all
    double beta = 0;         // how fast the cut-off rises with the speed, per unit a second
    double derivativeCutoffHz = 1;
};

// The settings of each --smooth, for speeds measured in screen heights a second.
OneEuroSettings smoothingSettings(Smoothing smoothing);

struct FilterPoint {
    double x = 0;
    double y = 0;
};

class OneEuroFilter {
   public:
    // `framesPerSecond`: the rate of the positions given; `unit`: how many of the positions'
    // units make one unit of the settings' speeds (the screen's height in pixels).
    OneEuroFilter(OneEuroSettings settings, double framesPerSecond, double unit);

    // The next frame's position; forgets the past first after reset().
    FilterPoint filter(FilterPoint p);
    void reset() { started_ = false; }

   private:
    double alpha(double cutoffHz) const;

    OneEuroSettings settings_;
    double rate_;
    double unit_;
    bool started_ = false;
    FilterPoint value_;
    FilterPoint speed_;  // units a second, itself low-passed
};

}  // namespace vantrel
