// A steady frame clock at the TV mode's rate, for presenters that have no retrace to wait
// for: it sleeps, never spins.
#pragma once

#include <chrono>
#include <thread>

#include "video/presenter.h"

namespace vantrel {

class FrameClock {
public:
    using Clock = std::chrono::steady_clock;

    void setRate(int hz) { period_ = std::chrono::nanoseconds(1'000'000'000 / (hz > 0 ? hz : 60)); }
    Clock::duration period() const { return period_; }
    // The next tick is a period after t (a frame just paced by something else).
    void restartFrom(Clock::time_point t) { next_ = t + period_; }
    // Sleeps until the next tick. Behind by more than a frame (the machine was busy, the
    // window was dragged), it starts afresh rather than rush through the frames missed.
    void wait() {
        const Clock::time_point now = Clock::now();
        if (now > next_ + period_) next_ = now;
        std::this_thread::sleep_until(next_);
        next_ += period_;
    }

private:
    Clock::duration period_ = std::chrono::nanoseconds(1'000'000'000 / 60);
    Clock::time_point next_{};
};

// Shows nothing but keeps the TV's pace: for live Remotes without a window, so that a
// recorded session has the frames a TV would have shown.
class PacedHeadlessPresenter : public Presenter {
public:
    void open(const TvMode& mode) override { clock_.setRate(mode.rate); }
    void present(const u16*) override {}
    void waitVSync() override { clock_.wait(); }

private:
    FrameClock clock_;
};

}  // namespace vantrel
