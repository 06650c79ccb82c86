#include "video/pacing.h"

#include <cstdlib>

namespace vantrel {

void Pacing::start(int tvRate, int displayRate, bool vsync, Clock::time_point now) {
    period_ = std::chrono::nanoseconds(1'000'000'000 / (tvRate > 0 ? tvRate : 60));
    paced_ = vsync;
    probed_ = vsyncLike_ = 0;
    mode_ = vsync ? Mode::kProbe : Mode::kSteady;
    // A display that says it runs at another rate cannot pace this mode's frames.
    if (displayRate > 0 && std::abs(displayRate - tvRate) * 10 > tvRate) mode_ = Mode::kSteady;
    lastEnd_ = now;
    nextTick_ = now + period_;
    tickTaken_ = false;
}

void Pacing::presented(Clock::time_point before, Clock::time_point after, Clock::duration cpu) {
    if (mode_ != Mode::kProbe || !paced_) return;
    if (++probed_ <= kProbeSkip) return;
    const double p = std::chrono::duration<double>(period_).count();
    const double interval = std::chrono::duration<double>(after - lastEnd_).count();
    const double waited = std::chrono::duration<double>(after - before).count();
    const double spent = std::chrono::duration<double>(cpu).count();
    // Within a tenth of the period, as the display's own rate must be: a 75 Hz display under
    // a 60 Hz mode is 20 % fast and must not pass for the TV's retrace.
    if (interval > 0.9 * p && interval < 1.1 * p && spent < 0.5 * waited) vsyncLike_++;
    if (probed_ >= kProbeSkip + kProbeFrames) decide();
}

void Pacing::decide() {
    mode_ = vsyncLike_ >= kProbeFrames * 3 / 4 ? Mode::kVsync : Mode::kSteady;
}

Pacing::Clock::time_point Pacing::frameEnd(Clock::time_point now, bool presented) {
    tickTaken_ = false;
    if (!paced_) return now;
    if (mode_ != Mode::kSteady && presented) {
        // The present waited for the retrace, unless it came back within half a frame (a
        // hidden window, a driver that ignores vsync): then the frame is slept out.
        if (now - lastEnd_ < period_ / 2) return lastEnd_ + period_;
        return now;
    }
    // Behind by more than a frame (the machine was busy, the window was dragged), the clock
    // starts afresh rather than rush through the frames missed.
    if (now > nextTick_ + period_) nextTick_ = now;
    tickTaken_ = true;
    const Clock::time_point tick = nextTick_;
    nextTick_ += period_;
    return tick;
}

void Pacing::frameEnded(Clock::time_point now) {
    // A frame paced by the retrace restarts the clock from it.
    if (!tickTaken_) nextTick_ = now + period_;
    tickTaken_ = false;
    lastEnd_ = now;
}

}  // namespace vantrel
