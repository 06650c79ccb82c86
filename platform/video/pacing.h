// When a frame ends: the display's retrace where presents really wait for it at about the TV
// mode's rate, otherwise a steady clock at that rate.
//
// A small state machine fed measured times, with no SDL in it, so that made-up timings can
// drive it. It starts by watching a few presents (probing): if they wait for a retrace about
// a period after the frame before, without the time being spent computing, the retrace paces
// the loop; otherwise the steady clock does, and the window turns vsync off so that presents
// do not also wait for a retrace at another rate.
#pragma once

#include <chrono>

namespace vantrel {

class Pacing {
   public:
    using Clock = std::chrono::steady_clock;
    enum class Mode { kProbe, kVsync, kSteady };

    // Presents skipped while the window maps, and presents watched after them.
    static constexpr int kProbeSkip = 2;
    static constexpr int kProbeFrames = 12;

    // tvRate: the TV mode's frames a second. displayRate: the display's refresh rate, 0 when
    // unknown. vsync: whether presents were asked to wait for the retrace (off: measuring
    // presentation, and frames are not paced at all).
    void start(int tvRate, int displayRate, bool vsync, Clock::time_point now);

    // A present took place: it began at `before`, returned at `after`, and spent `cpu` of the
    // process's CPU time.
    void presented(Clock::time_point before, Clock::time_point after, Clock::duration cpu);
    // When the frame should end, given that it is `now` and whether it presented: sleep until
    // then (a time not after `now` means at once). Then call frameEnded.
    Clock::time_point frameEnd(Clock::time_point now, bool presented);
    void frameEnded(Clock::time_point now);

    Mode mode() const { return mode_; }
    bool paced() const { return paced_; }
    Clock::duration period() const { return period_; }

   private:
    void decide();

    Mode mode_ = Mode::kProbe;
    bool paced_ = true;
    Clock::duration period_ = std::chrono::nanoseconds(1'000'000'000 / 60);
    Clock::time_point lastEnd_{};   // when the last frame ended
    Clock::time_point nextTick_{};  // the steady clock's next tick
    bool tickTaken_ = false;        // this frame ends on a tick of the steady clock
    int probed_ = 0;
    int vsyncLike_ = 0;
};

}  // namespace vantrel
