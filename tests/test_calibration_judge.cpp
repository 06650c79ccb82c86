// Each calibration is judged as the drawing screen opens with it: how much of the camera's
// view its touches take, how finely the camera sees the board, and whether the touches went
// round the targets in order.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/calibration_judge.h"
#include "watched_calibration.h"

namespace vantrel {
namespace {

using Verdict = CalibrationJudgement::Verdict;

struct Case {
    const char* what;
    NormPoint captures[4];
    Verdict verdict;
    double share;     // when judged
    double fineness;  // likewise
};

const Case kCases[] = {
    // 3/4 of the view each way, centred: 56 %, and 768 camera pixels for 512 board pixels.
    {"the test scripts' calibration",
     {camera(128, 96), camera(896, 96), camera(128, 672), camera(896, 672)},
     Verdict::kGood,
     0.5625,
     1.5},
    {"the camera upside down (a rotation keeps the order)",
     {camera(896, 672), camera(128, 672), camera(896, 96), camera(128, 96)},
     Verdict::kGood,
     0.5625,
     1.5},
    // The bottom, further from the camera, seen narrower: its corners are the worst.
    {"a third of the view, in perspective",
     {camera(200, 150), camera(824, 150), camera(260, 620), camera(764, 620)},
     Verdict::kFair,
     0.3371,
     0.0},
    // Where the simulated camera sees the four targets with its default view.
    {"the simulated camera's default view",
     {camera(339, 235), camera(661, 244), camera(333, 524), camera(675, 539)},
     Verdict::kPoor,
     0.1232,
     0.0},
    {"top right and bottom right swapped: crossed",
     {camera(128, 96), camera(896, 672), camera(128, 672), camera(896, 96)},
     Verdict::kOutOfOrder,
     0,
     0},
    {"the first two swapped: crossed",
     {camera(896, 96), camera(128, 96), camera(128, 672), camera(896, 672)},
     Verdict::kOutOfOrder,
     0,
     0},
    {"a touch inside the others: folded",
     {camera(128, 96), camera(896, 96), camera(128, 672), camera(300, 250)},
     Verdict::kOutOfOrder,
     0,
     0},
    {"two at one spot: the degenerate warning's",
     {camera(128, 96), camera(896, 96), camera(128, 96), camera(896, 672)},
     Verdict::kCannotDraw,
     0,
     0},
};

TEST(CalibrationJudge, ShareFinenessAndOrderOfTheTouches) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const CalibrationJudgement j = judgeCalibration(c.captures, kTargets);
        EXPECT_EQ(j.verdict, c.verdict);
        if (c.verdict == Verdict::kOutOfOrder || c.verdict == Verdict::kCannotDraw) continue;
        EXPECT_NEAR(j.share, c.share, 1e-4);
        if (c.fineness > 0) {
            EXPECT_NEAR(j.fineness, c.fineness, 1e-9);
        }
    }
    // In perspective, the far side is seen least finely: below what its width alone gives
    // (504 camera pixels for the 512 board pixels between the targets).
    const CalibrationJudgement perspective = judgeCalibration(kCases[2].captures, kTargets);
    EXPECT_GT(perspective.fineness, 0.8);
    EXPECT_LT(perspective.fineness, (764.0 - 260) / 512);
}

// The frames of a calibration's end: its last frame, three on the drawing screen, the title.
void calibrateAndLeave(CalibrationJudge& judge, const Case& c) {
    using Mode = SystemView::Mode;
    judge.afterFrame(calibrated(c.captures, Mode::kCalibrating));
    for (int frame = 0; frame < 3; frame++)
        judge.afterFrame(calibrated(c.captures, Mode::kDrawing));
    judge.afterFrame(calibrated(c.captures, Mode::kTitle));
}

TEST(CalibrationJudge, SaidOnceAsTheDrawingScreenOpens) {
    struct Said {
        const Case& c;
        bool simulated;
        std::string err;
        std::vector<std::pair<std::string, int>> window;
    };
    const Said said[] = {
        {kCases[0],
         false,
         "vantrel: calibrated: the four touches take 56 % of the camera's view, and the camera "
         "sees 1.5 of its pixels per board pixel at the worst corner (good)\n",
         {{"Calibrated: 56 % of the camera's view, 1.5 px per board px: good", 8}}},
        {kCases[3],
         false,
         "vantrel: calibrated: the four touches take 12 % of the camera's view, and the camera "
         "sees 0.6 of its pixels per board pixel at the worst corner (poor; under 25 % the pen "
         "is seen coarsely and may be lost near the edges: move the Remote closer or aim it "
         "better)\n",
         {{"Calibrated: 12 % of the camera's view, 0.6 px per board px: poor; "
           "move the Remote closer or aim it better",
           8}}},
        {kCases[2],
         true,
         "",  // checked for the advice below
         {}},
        // The warning stays until the drawing screen is left, and is then taken back.
        {kCases[4],
         false,
         "vantrel: the calibration's touches were out of the targets' order (the four make a "
         "crossed or folded shape), so the pen draws away from where it touches; the targets "
         "go top left, top right, bottom left, bottom right, each as it turns yellow; press A "
         "to calibrate again\n",
         {{CalibrationJudge::kOutOfOrderText, 0}, {"", 0}}},
        {kCases[7], false, "", {}},
    };
    for (const Said& s : said) {
        SCOPED_TRACE(s.c.what);
        std::ostringstream err;
        SeenStatus window;
        CalibrationJudge judge(err, &window, s.simulated);
        calibrateAndLeave(judge, s.c);
        if (s.simulated) {
            EXPECT_NE(err.str().find("(fair; about 40 % works well: --sim-view puts the "
                                     "simulated camera closer)"),
                      std::string::npos)
                << err.str();
            continue;
        }
        EXPECT_EQ(err.str(), s.err);
        EXPECT_EQ(window.shown, s.window);
    }

    // Coming back to a stored calibration runs it again: judged again. Without a window,
    // standard error alone.
    std::ostringstream err;
    CalibrationJudge headless(err, nullptr, false);
    calibrateAndLeave(headless, kCases[4]);
    calibrateAndLeave(headless, kCases[4]);
    EXPECT_EQ(err.str(), said[3].err + said[3].err);
}

}  // namespace
}  // namespace vantrel
