// A calibration whose warp cannot put the pen on the canvas is found, and said once, on
// standard error and in the window's title, when the drawing screen opens with it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "host/degenerate_warning.h"
#include "watched_calibration.h"

namespace vantrel {
namespace {

struct Calibration {
    const char* what;
    NormPoint captures[4];
    bool canDraw;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

const Calibration kCalibrations[] = {
    {"a camera in front of the screen",
     {camera(300, 200), camera(700, 210), camera(290, 560), camera(720, 580)},
     true},
    {"a mirrored view",
     {camera(896, 96), camera(128, 96), camera(896, 672), camera(128, 672)},
     true},
    {"a sliver of the camera's view",
     {camera(500, 380), camera(504, 380), camera(500, 383), camera(505, 384)},
     true},
    {"corners 1 and 3 at the same spot",
     {camera(128, 96), camera(896, 96), camera(128, 96), camera(896, 672)},
     false},
    {"all four at one spot",
     {camera(512, 384), camera(512, 384), camera(512, 384), camera(512, 384)},
     false},
    // Each three of the four: any three on one line leave the warp nothing to map. In each of
    // these the other corners would still let it reach the canvas.
    {"touches 1, 2 and 3 on one line",
     {camera(800, 100), camera(200, 700), camera(600, 300), camera(100, 100)},
     false},
    {"touches 1, 2 and 4 on one line",
     {camera(554, 286), camera(490, 318), camera(472, 340), camera(266, 430)},
     false},
    {"touches 1, 3 and 4 on one line",
     {camera(462, 619), camera(170, 407), camera(654, 619), camera(630, 619)},
     false},
    {"touches 2, 3 and 4 on one line",
     {camera(100, 100), camera(800, 100), camera(200, 700), camera(600, 300)},
     false},
    {"three on a line through the middle",
     {camera(100, 100), camera(300, 300), camera(500, 500), camera(900, 100)},
     false},
    {"all four on one line",
     {camera(0, 10), camera(10, 10), camera(20, 10), camera(30, 10)},
     false},
    {"not a number", {camera(300, 200), {kNaN, 0.5}, camera(290, 560), camera(720, 580)}, false},
    // Only a script reports dots beyond the camera's picture: the picture itself shows a
    // sliver of the canvas.
    {"far outside the picture, yet reaching the canvas",
     {camera(-2000, -2000), camera(3000, -2000), camera(-2000, 3000), camera(3000, 3000)},
     true},
    {"outside the picture and beyond the canvas",
     {camera(5000, 5000), camera(5100, 5000), camera(5000, 5100), camera(5100, 5100)},
     false},
};

TEST(DegenerateCalibration, OnlyCalibrationsThatCannotDrawAreFound) {
    for (const Calibration& c : kCalibrations) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(calibrationCanDraw(c.captures, kTargets), c.canDraw);
    }
}

TEST(DegenerateCalibration, SaidOnceOnEnteringTheDrawingScreenAndTakenBackOnLeaving) {
    std::ostringstream err;
    SeenStatus window;
    DegenerateCalibrationWarning warning(err, &window);
    using Mode = SystemView::Mode;
    const Calibration& bad = kCalibrations[3];
    warning.afterFrame(calibrated(bad.captures, Mode::kCalibrating));
    EXPECT_EQ(err.str(), "") << "not before the drawing screen opens";
    for (int frame = 0; frame < 3; frame++)
        warning.afterFrame(calibrated(bad.captures, Mode::kDrawing));
    EXPECT_EQ(err.str(),
              "vantrel: the calibration is degenerate (touches at the same spot, or three on one "
              "line), so the pen cannot draw on the canvas; press A to calibrate again\n");
    EXPECT_EQ(
        window.shown,
        (std::vector<std::pair<std::string, int>>{{DegenerateCalibrationWarning::kTitleText, 0}}));
    warning.afterFrame(calibrated(bad.captures, Mode::kTitle));
    EXPECT_EQ(window.shown.back().first, "") << "the title is plain again";

    // A good calibration says nothing; nor does a window-less run fail for want of a title.
    std::ostringstream quiet;
    DegenerateCalibrationWarning headless(quiet, nullptr);
    headless.afterFrame(calibrated(kCalibrations[0].captures, Mode::kCalibrating));
    headless.afterFrame(calibrated(kCalibrations[0].captures, Mode::kDrawing));
    EXPECT_EQ(quiet.str(), "");
    headless.afterFrame(calibrated(bad.captures, Mode::kTitle));
    headless.afterFrame(calibrated(bad.captures, Mode::kCalibrating));
    headless.afterFrame(calibrated(bad.captures, Mode::kDrawing));
    EXPECT_NE(quiet.str(), "");
}

}  // namespace
}  // namespace vantrel
