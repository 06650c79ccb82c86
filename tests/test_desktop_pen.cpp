// The desktop pen's logic without any device: what the gestures make of the pen's positions
// frame by frame, and what the One Euro filter does to a still pen and a moving one.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "desktop/gestures.h"
#include "desktop/one_euro.h"
#include "pointer/log.h"

namespace vantrel {

// GoogleTest finds this by argument-dependent lookup in PointerEvent's namespace, so it stands
// outside the unnamed namespace below. The first two characters of the log line are cut off; a
// line shorter than that would make substr() throw.
void PrintTo(const PointerEvent& e, std::ostream* os) {
    *os << pointerLogLine(e, 0).substr(2);
}

namespace {

using Pen = std::optional<ScreenPixel>;

PointerEvent move(int x, int y) {
    return {PointerAction::kMove, PointerButton::kLeft, x, y};
}
PointerEvent press(PointerButton b, int x, int y) {
    return {PointerAction::kPress, b, x, y};
}
PointerEvent release(PointerButton b, int x, int y) {
    return {PointerAction::kRelease, b, x, y};
}
constexpr PointerButton kLeft = PointerButton::kLeft;
constexpr PointerButton kRight = PointerButton::kRight;

// At 100 frames a second: a right click after 1 s still, the press holding for 0.3 s, taps
// wandering up to 10 pixels, double taps within 0.4 s.
GestureSettings settings(double dwell = 1.0) {
    // At 100 frames a second the times below come to 100 frames of dwell by default, 30 of
    // hold-off and 40 for a double tap, and the frame counts in the tests lean on these. A dwell
    // of 0 turns off the right click by holding still.
    GestureSettings s;
    s.framesPerSecond = 100;
    s.dwellSeconds = dwell;
    s.holdOffSeconds = 0.3;
    s.slopPixels = 10;
    s.doubleTapSeconds = 0.4;
    return s;
}

// `frames` frames with the pen at `at`, or away.
std::vector<Pen> held(Pen at, int frames) {
    return std::vector<Pen>(static_cast<size_t>(frames), at);
}
std::vector<Pen> away(int frames) {
    return held(std::nullopt, frames);
}
// Takes the left side by value, so a chain of + builds up one growing copy and leaves the named
// pieces as they were.
std::vector<Pen> operator+(std::vector<Pen> a, const std::vector<Pen>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// A straight stroke from (x0, y) to (x1, y), `step` pixels a frame.
std::vector<Pen> stroke(int x0, int x1, int y, int step) {
    // `step` must be above zero, or the loop would not stop at x1. The end is reached only when
    // the width is a multiple of `step`: 500 to 560 by 5 gives 13 frames, both ends among them.
    std::vector<Pen> out;
    for (int x = x0; x <= x1; x += step) out.push_back(ScreenPixel{x, y});
    return out;
}

struct Result {
    std::vector<PointerEvent> events;
    std::vector<int> frameOf;  // the frame (from 1) each event came in
};

// The caller keeps the gestures, so a second call goes on from the state the first left, while its
// frame numbers start at 1 again. Arming comes before the first frame and so counts for the first
// touch in `frames`.
Result play(PenGestures& g, const std::vector<Pen>& frames, bool armFirst = false) {
    Result r;
    if (armFirst) g.armRightClick();
    for (size_t f = 0; f < frames.size(); f++) {
        std::vector<PointerEvent> out;
        g.frame(frames[f], &out);
        for (const PointerEvent& e : out) {
            r.events.push_back(e);
            r.frameOf.push_back(static_cast<int>(f + 1));
        }
    }
    return r;
}

struct Case {
    const char* what;
    double dwell;
    bool armRight;
    std::vector<Pen> frames;
    std::vector<PointerEvent> expected;
};

TEST(Gestures, WhatThePenDoesToThePointer) {
    const ScreenPixel at{500, 300};
    // The drag goes 500, 505, 510 within the 10-pixel slop and so makes no move until 515. With
    // dwell off, 2 + 10 + 30 = 42 frames go past the 30 of the hold-off, so the small move to
    // (504, 302) comes through though it is inside the slop. The second tap at (507, 296) is about
    // 8 pixels off and 10 frames later, within 40, so it takes the first one's pixel without a
    // move; 60 frames or 40 pixels away it starts afresh.
    const Case cases[] = {
        {"a tap wobbling within a few pixels is a click where it touched",
         1.0,
         false,
         held(at, 3) + held(ScreenPixel{506, 303}, 3) + held(ScreenPixel{497, 305}, 2) + away(2),
         {move(500, 300), press(kLeft, 500, 300), release(kLeft, 500, 300)}},
        {"a drag presses where it touched, follows once it leaves the spot, releases at its end",
         1.0,
         false,
         stroke(500, 560, 300, 5) + away(1),
         {move(500, 300), press(kLeft, 500, 300), move(515, 300), move(520, 300), move(525, 300),
          move(530, 300), move(535, 300), move(540, 300), move(545, 300), move(550, 300),
          move(555, 300), move(560, 300), release(kLeft, 560, 300)}},
        {"held still for the dwell time: a right click, and no left click before or after",
         1.0,
         false,
         held(at, 150) + away(1),
         {move(500, 300), press(kRight, 500, 300), release(kRight, 500, 300)}},
        {"held still for less than the dwell time, then moved: a drag from the spot",
         1.0,
         false,
         held(at, 60) + stroke(520, 530, 300, 10) + away(1),
         {move(500, 300), press(kLeft, 500, 300), move(520, 300), move(530, 300),
          release(kLeft, 530, 300)}},
        {"with dwell off the press is at once, and holds its spot for the first moments",
         0.0,
         false,
         held(at, 2) + held(ScreenPixel{504, 302}, 10) + held(ScreenPixel{504, 302}, 30) + away(1),
         {move(500, 300), press(kLeft, 500, 300), move(504, 302), release(kLeft, 504, 302)}},
        {"with dwell off, holding still never right-clicks",
         0.0,
         false,
         held(at, 300) + away(1),
         {move(500, 300), press(kLeft, 500, 300), release(kLeft, 500, 300)}},
        {"B: the next touch presses the right button at once",
         1.0,
         true,
         held(at, 4) + away(1),
         {move(500, 300), press(kRight, 500, 300), release(kRight, 500, 300)}},
        {"B then a drag: the right button drags",
         1.0,
         true,
         held(at, 30) + stroke(530, 540, 300, 10) + away(1),
         {move(500, 300), press(kRight, 500, 300), move(530, 300), move(540, 300),
          release(kRight, 540, 300)}},
        {"two taps close in time and place press the same pixel, the second at once",
         1.0,
         false,
         held(at, 5) + away(10) + held(ScreenPixel{507, 296}, 5) + away(1),
         {move(500, 300), press(kLeft, 500, 300), release(kLeft, 500, 300), press(kLeft, 500, 300),
          release(kLeft, 500, 300)}},
        {"a second tap too late is a tap of its own, where it touched",
         1.0,
         false,
         held(at, 5) + away(60) + held(ScreenPixel{507, 296}, 5) + away(1),
         {move(500, 300), press(kLeft, 500, 300), release(kLeft, 500, 300), move(507, 296),
          press(kLeft, 507, 296), release(kLeft, 507, 296)}},
        {"a second tap too far is a tap of its own",
         1.0,
         false,
         held(at, 5) + away(10) + held(ScreenPixel{540, 300}, 5) + away(1),
         {move(500, 300), press(kLeft, 500, 300), release(kLeft, 500, 300), move(540, 300),
          press(kLeft, 540, 300), release(kLeft, 540, 300)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row has gestures of its own, or the tap that ends one row could pair with the touch
        // that opens the next as a double tap.
        PenGestures g(settings(c.dwell));
        EXPECT_EQ(play(g, c.frames, c.armRight).events, c.expected);
    }
}

TEST(Gestures, TheRightClickComesAtTheDwellTimeAndBIsForOneTouch) {
    PenGestures g(settings(0.5));
    const Result r = play(g, held(ScreenPixel{10, 10}, 80) + away(1));
    // A lone touch gives a move, a press and a release, so index 1 is the press; a wrong count
    // stops the test before anything is indexed.
    ASSERT_EQ(r.events.size(), 3u);
    // Half a second is 50 frames, and the touch began in frame 1, so the press is due in frame 51.
    EXPECT_EQ(r.frameOf[1], 51) << "50 frames after the touch began, at 100 a second";
    EXPECT_EQ(r.events[1], press(kRight, 10, 10));

    PenGestures b(settings());
    // 50 frames away is longer than the 40 a double tap allows, so the touch that follows stands
    // by itself.
    const Result first = play(b, held(ScreenPixel{10, 10}, 3) + away(50), true);
    EXPECT_EQ(first.events[1], press(kRight, 10, 10));
    EXPECT_FALSE(b.rightArmed());
    const Result second = play(b, held(ScreenPixel{300, 10}, 3) + away(1));
    EXPECT_EQ(second.events[1], press(kLeft, 300, 10)) << "the touch after is the left's again";
}

TEST(Gestures, UnsureFramesChangeNothingAndReleaseAllLeavesNothingHeld) {
    PenGestures g(settings());
    std::vector<PointerEvent> out;
    g.frame(ScreenPixel{100, 100}, &out);
    g.frame(ScreenPixel{200, 100}, &out);  // a drag under way
    // Had this counted as the pen being away, the drag would have been released here and (210,
    // 100) would open a new touch.
    g.unsureFrame();
    g.unsureFrame();
    g.frame(ScreenPixel{210, 100}, &out);
    EXPECT_EQ(out, (std::vector<PointerEvent>{move(100, 100), press(kLeft, 100, 100),
                                              move(200, 100), move(210, 100)}));
    out.clear();
    g.releaseAll(&out);
    EXPECT_EQ(out, (std::vector<PointerEvent>{release(kLeft, 210, 100)}));
    out.clear();
    g.frame(std::nullopt, &out);
    g.releaseAll(&out);
    EXPECT_TRUE(out.empty()) << "nothing is released twice";

    PenGestures undecided(settings());
    // One frame is no tap yet, no drag and far from 100 frames of dwell, so left or right is still
    // undecided and no press has gone out. The clear drops what the frame did send.
    undecided.frame(ScreenPixel{100, 100}, &out);
    out.clear();
    undecided.releaseAll(&out);
    EXPECT_TRUE(out.empty()) << "a touch whose press was never sent releases nothing";
}

// ---- The filter ----

TEST(OneEuro, OffPassesEveryPositionAsItIs) {
    OneEuroFilter off(smoothingSettings(Smoothing::kOff), 100, 1080);
    for (const FilterPoint p : {FilterPoint{1, 2}, FilterPoint{500, 7}, FilterPoint{3, 3}}) {
        const FilterPoint out = off.filter(p);
        EXPECT_EQ(out.x, p.x);
        EXPECT_EQ(out.y, p.y);
    }
}

// A still pen seen with the camera's jitter, and one moving steadily: smoothing takes most of
// the jitter away, the stronger setting more, and a moving pen is followed without a lasting
// offset beyond what its speed asks.
TEST(OneEuro, SteadiesAStillPenAndFollowsAMovingOne) {
    // Gives the root mean square distance from the true spot (960, 540) over the last 500 of 600
    // frames. The fixed seed gives each setting the same noise.
    const auto jitter = [](Smoothing s) {
        OneEuroFilter f(smoothingSettings(s), 100, 1080);
        std::mt19937 random(7);
        std::uniform_real_distribution<double> noise(-3, 3);
        double sum = 0;
        int n = 0;
        for (int i = 0; i < 600; i++) {
            const FilterPoint out = f.filter({960 + noise(random), 540 + noise(random)});
            if (i < 100) continue;  // settled
            sum += (out.x - 960) * (out.x - 960) + (out.y - 540) * (out.y - 540);
            n++;
        }
        return std::sqrt(sum / n);
    };
    const double raw = jitter(Smoothing::kOff), low = jitter(Smoothing::kLow),
                 high = jitter(Smoothing::kHigh);
    // Noise evenly spread over -3 to 3 has a variance of 3 on each axis, so the raw figure is near
    // the root of 6, about 2.4 pixels, and the low setting must come under about 1.2.
    EXPECT_LT(low, raw / 2) << raw << " " << low;
    EXPECT_LT(high, low) << low << " " << high;

    for (Smoothing s : {Smoothing::kLow, Smoothing::kHigh}) {
        OneEuroFilter f(smoothingSettings(s), 100, 1080);
        FilterPoint out = f.filter({100, 500});
        EXPECT_EQ(out.x, 100) << "the first position passes as it is";
        for (int i = 1; i <= 100; i++) out = f.filter({100.0 + 10 * i, 500});  // 1000 px/s
        // The pen went 10 pixels a frame from 100 to 1100. A smoothed position trails it, so the
        // lag is above zero, and the limit of 40 pixels is 4 frames of movement.
        const double lag = 1100 - out.x;
        EXPECT_GT(lag, 0);
        EXPECT_LT(lag, 40) << smoothingName(s) << ": a fast pen is followed closely";
        for (int i = 0; i < 200; i++) out = f.filter({1100, 500});
        EXPECT_NEAR(out.x, 1100, 0.5) << "a pen that stops is caught up with";
        // Without the reset (3, 4) would be blended with the old position near 1100; after it, it
        // counts as a first position again.
        f.reset();
        out = f.filter({3, 4});
        EXPECT_EQ(out.x, 3);
        EXPECT_EQ(out.y, 4);
    }
}

}  // namespace
}  // namespace vantrel
