// When frames end, driven by made-up displays: presents that wait for a retrace at some rate,
// or return at once, under the TV modes' rates.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "video/pacing.h"

namespace vantrel {
namespace {

using Clock = Pacing::Clock;
using Mode = Pacing::Mode;
using std::chrono::duration;
using std::chrono::duration_cast;

Clock::duration ms(double v) {
    return duration_cast<Clock::duration>(duration<double, std::milli>(v));
}

struct Display {
    double hz;          // the rate its retraces come at
    bool presentsWait;  // a present with vsync on waits for the next retrace
    int reportedHz;     // what it says its rate is; 0 when it does not say
};

struct Paced {
    Mode mode;
    double msPerFrame;  // over the frames after the probe
};

// A frame computes for 2 ms, presents, and ends when the pacing says; the display's retraces
// come every 1/hz from time zero. Once the pacing turns to the steady clock, presents stop
// waiting (the window turns vsync off).
Paced simulate(int tvRate, Display display, int frames = 200, bool vsync = true) {
    Pacing pacing;
    Clock::time_point now{};
    const double retrace = 1000.0 / display.hz;
    pacing.start(tvRate, display.reportedHz, vsync, now);
    std::vector<Clock::time_point> ends;
    for (int i = 0; i < frames; i++) {
        now += ms(2);
        const Clock::time_point before = now;
        const bool waits = display.presentsWait && vsync && pacing.mode() != Mode::kSteady;
        if (waits) {
            const double t = duration<double, std::milli>(now.time_since_epoch()).count();
            now = Clock::time_point{} + ms(std::ceil(t / retrace + 1e-9) * retrace);
        } else {
            now += ms(0.1);
        }
        pacing.presented(before, now, ms(0.05));
        const Clock::time_point end = pacing.frameEnd(now, true);
        if (end > now) now = end;
        pacing.frameEnded(now);
        ends.push_back(now);
    }
    const int from = Pacing::kProbeSkip + Pacing::kProbeFrames + 10;
    const double span = duration<double, std::milli>(ends.back() - ends[from]).count();
    return {pacing.mode(), span / (frames - 1 - from)};
}

TEST(Pacing, TheRetracePacesOnlyWhenItComesAtTheModesRate) {
    struct Case {
        const char* what;
        int tvRate;
        Display display;
        Mode mode;
        double msPerFrame;
    };
    const Case cases[] = {
        {"60 Hz display, NTSC", 60, {60, true, 60}, Mode::kVsync, 1000.0 / 60},
        {"60 Hz display that does not say its rate, NTSC",
         60,
         {60, true, 0},
         Mode::kVsync,
         1000.0 / 60},
        {"59.94 Hz display, NTSC", 60, {59.94, true, 60}, Mode::kVsync, 1000.0 / 59.94},
        {"50 Hz display, PAL", 50, {50, true, 50}, Mode::kVsync, 20},
        {"75 Hz display, NTSC", 60, {75, true, 75}, Mode::kSteady, 1000.0 / 60},
        {"75 Hz display that does not say its rate, NTSC",
         60,
         {75, true, 0},
         Mode::kSteady,
         1000.0 / 60},
        {"144 Hz display, NTSC", 60, {144, true, 144}, Mode::kSteady, 1000.0 / 60},
        {"144 Hz display that does not say its rate, NTSC",
         60,
         {144, true, 0},
         Mode::kSteady,
         1000.0 / 60},
        {"60 Hz display, PAL", 50, {60, true, 60}, Mode::kSteady, 20},
        {"60 Hz display that does not say its rate, PAL", 50, {60, true, 0}, Mode::kSteady, 20},
        {"presents that never wait, NTSC", 60, {60, false, 0}, Mode::kSteady, 1000.0 / 60},
        {"presents that never wait, PAL", 50, {60, false, 0}, Mode::kSteady, 20},
    };
    for (const Case& c : cases) {
        const Paced run = simulate(c.tvRate, c.display);
        EXPECT_EQ(run.mode, c.mode) << c.what;
        EXPECT_NEAR(run.msPerFrame, c.msPerFrame, 0.05) << c.what;
    }
}

TEST(Pacing, WhileProbingAPresentThatDoesNotWaitIsSleptOut) {
    Pacing pacing;
    const Clock::time_point t0{};
    pacing.start(60, 0, true, t0);
    const Clock::time_point returned = t0 + ms(3);  // came back long before the retrace
    pacing.presented(t0 + ms(2), returned, ms(0.1));
    EXPECT_EQ(pacing.mode(), Mode::kProbe);
    EXPECT_EQ(pacing.frameEnd(returned, true), t0 + pacing.period());
    // One that waited about a frame ends the frame at once.
    const Clock::time_point waited = t0 + ms(16);
    EXPECT_EQ(pacing.frameEnd(waited, true), waited);
}

TEST(Pacing, TheSteadyClockTicksAtTheModesRateAndStartsAfreshWhenFarBehind) {
    Pacing pacing;
    const Clock::time_point t0{};
    pacing.start(50, 60, true, t0);  // PAL on a 60 Hz display: steady at once
    ASSERT_EQ(pacing.mode(), Mode::kSteady);
    Clock::time_point end = pacing.frameEnd(t0 + ms(5), true);
    EXPECT_EQ(end, t0 + ms(20));
    pacing.frameEnded(end);
    end = pacing.frameEnd(end + ms(5), false);
    EXPECT_EQ(end, t0 + ms(40));
    pacing.frameEnded(end);
    // A frame that took 100 ms (the window was dragged): the next ends at once, and the clock
    // goes on from there rather than rushing through the four frames missed.
    const Clock::time_point late = end + ms(100);
    EXPECT_EQ(pacing.frameEnd(late, false), late);
    pacing.frameEnded(late);
    EXPECT_EQ(pacing.frameEnd(late + ms(1), false), late + ms(20));
}

TEST(Pacing, UnpacedFramesNeverWait) {
    const Paced run = simulate(60, {60, true, 60}, 100, false);
    EXPECT_EQ(run.mode, Mode::kSteady);
    EXPECT_NEAR(run.msPerFrame, 2.1, 0.01);  // the frame's own work and present, nothing more
}

}  // namespace
}  // namespace vantrel
