// A cross build against a build for the machine the tests run on: the same sessions must give
// the same pictures, bit for bit, whatever the processor does differently (its floating-point
// contractions, the sign of char, its libraries). Built for cross builds only.
#include <fstream>
#include <functional>

#include "harness.h"

namespace e2e {
namespace {

const char* const kSides[] = {"cross", "native"};

// Runs the cross-built program (under the emulator) and the native one, each with the
// arguments `args` gives for its side, after making the folder DIR/SIDE for its output; the
// messages of each side in `errors`, when given, cross first.
void runBoth(const TempDir& dir,
             const std::function<std::vector<std::string>(const std::string&)>& args,
             std::vector<std::string>* errors = nullptr) {
    for (const std::string side : kSides) {
        fs::create_directories(dir.path() / side);
        const RunResult r = run(side == "cross" ? VANTREL_EXE : VANTREL_NATIVE_EXE, args(side));
        ASSERT_EQ(r.status, 0) << side << ": " << r.err;
        // Each side's script is its own, so its name is too.
        if (errors != nullptr) errors->push_back(afterWhoPlays(r.err));
    }
}

// The demo with a screenshot after every eighth `frame` line, some 35 pictures through the
// title, the calibration and the drawing, and its final picture: writing all 393 frames would
// take ten times longer under the emulator.
std::string demoWithScreenshots(const fs::path& out, size_t& shots) {
    std::ifstream in(VANTREL_DEMO);
    std::string s, line;
    size_t frameLines = 0;
    shots = 0;
    while (std::getline(in, line)) {
        s += line + "\n";
        if (line.rfind("frame", 0) == 0 && ++frameLines % 8 == 0)
            s += "screenshot " + (out / ("shot-" + std::to_string(shots++) + ".png")).string() +
                 "\n";
    }
    return s;
}

TEST(NativePictures, TheDemo) {
    TempDir dir;
    size_t shots = 0;
    ASSERT_NO_FATAL_FAILURE(runBoth(dir, [&](const std::string& side) {
        const std::string script = dir / (side + ".vscript");
        std::ofstream(script, std::ios::binary) << demoWithScreenshots(dir.path() / side, shots);
        return std::vector<std::string>{"--headless", "--script", script, "--screenshot",
                                        dir / (side + "/final.png")};
    }));
    ASSERT_GT(shots, 30u) << "the demo has 269 frame lines";
    for (size_t i = 0; i < shots; i++) {
        const std::string name = "shot-" + std::to_string(i) + ".png";
        // The first picture that differs says enough.
        ASSERT_TRUE(samePicture(dir / ("cross/" + name), dir / ("native/" + name)));
    }
    EXPECT_TRUE(samePicture(dir / "cross/final.png", dir / "native/final.png"));
}

// The screens the demo does not show, then pen positions whose exact screen position under the
// harness's calibration is a whole pixel ((x - 128) and (y - 96) multiples of 3). Whether each
// lands on that pixel or the one before is decided by the last bits of the warp's
// single-precision arithmetic, so a build that fuses a multiply and an add where the native
// one does not (see CMakeLists.txt) moves a hundred or more of these dots.
std::string screensAndWholePixels(const fs::path& out) {
    const auto shot = [&](const std::string& name) {
        return "screenshot " + (out / name).string() + "\n";
    };
    std::string s = "remote 0 on\nremote 1 on\n" + penOff() + "frame 2\n" + shot("title.png");
    s += "press 0 B\nframe 2\ndots 1 " + std::to_string(kLamp.x) + "," + std::to_string(kLamp.y) +
         " 100,700 512,384 1023,767\nframe\n" + shot("test-screen.png");
    s += "press 0 A\nframe 2\n" + penOff() + "frame\npress 0 A\nframe\n";
    for (const Dot& capture : {Dot{128, 96}, Dot{896, 96}, Dot{128, 672}, Dot{896, 672}}) {
        s += penAt(capture) + "frame\n" + penOff() + "frame\n";
        if (capture.x == 896 && capture.y == 96) s += shot("calibration.png");
    }
    s += "frame\n";
    for (uint32_t y = 99; y < 672; y += 12)
        for (uint32_t x = 131; x < 896; x += 12)
            s += penAt({x, y}) + "frame 2\n" + penOff() + "frame\n";
    return s + shot("dots.png");
}

TEST(NativePictures, ScreensAndTheWarpOnWholePixels) {
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(runBoth(dir, [&](const std::string& side) {
        const std::string script = dir / (side + ".vscript");
        std::ofstream(script, std::ios::binary) << screensAndWholePixels(dir.path() / side);
        return std::vector<std::string>{"--headless", "--script", script};
    }));
    for (const char* name : {"title.png", "test-screen.png", "calibration.png", "dots.png"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(samePicture(dir / ("cross/" + std::string(name)),
                                dir / ("native/" + std::string(name))));
    }
    // The dots were drawn: the session reached the drawing screen and the warp placed them.
    EXPECT_FALSE(matches(dir / "cross/dots.png", blankDrawing()));
}

// Calibration touches at the refusal's limit, a distance of 0.05 in the camera's normalized
// picture: whole camera pixels (a, b) apart lie at sqrt((a/1024)^2 + (b/768)^2), and no pair
// lies nearer the limit than (41, 23), 4e-9 past it in the squared distance, so the rounding of
// a fused multiply-add (4e-19 there) cannot move a touch across it; the cases pin that every
// processor refuses and accepts the same touches. Then a calibration whose first three
// captures lie at the warning's limit for three on one line: the sine at the first is 2e-8 of
// itself above 1e-9, and fusing either product of its cross product (a cancellation of nine
// digits) brings it below, so that a build that fuses warns of a degenerate calibration where
// the native build does not.
struct LimitTouch {
    int du, dv;     // from the capture before, in camera pixels
    bool accepted;  // 9 du^2 + 16 dv^2 against 0.05^2 * 3072^2 = 23592.96
};
const LimitTouch kLimitTouches[] = {
    {51, 0, false},    // 0.0498
    {0, 38, false},    // 0.0495
    {35, 28, false},   // 23569: the nearest inside
    {41, 23, true},    // 23593: the nearest outside
    {-21, 35, false},  // 23569
    {32, 30, true},    // 23616
    {-51, 0, false},   // 0.0498
    {52, 0, true},     // 0.0508, the fourth capture: the drawing screen
};
const Dot kWarningLimit[] = {
    {548, 524}, {838924324, 808066087}, {756179180, 728364567}, {1500000000, 1000}};

TEST(NativePictures, CalibrationAtTheRefusalAndTheWarningLimits) {
    TempDir dir;
    const std::vector<Dot> lamp{kLamp};
    std::vector<std::string> names;
    std::vector<Canvas> expected;
    const auto script = [&](const fs::path& out) {
        names.clear();
        expected.clear();
        std::string s = "remote 0 on\nremote 1 on\n" + penOff() + "frame\npress 0 A\nframe\n";
        Dot last{400, 300};
        std::vector<Norm> captures{toNorm(last)};
        s += penAt(last) + "frame\n" + penOff() + "frame\n";
        for (const LimitTouch& t : kLimitTouches) {
            const Dot at{static_cast<uint32_t>(static_cast<int>(last.x) + t.du),
                         static_cast<uint32_t>(static_cast<int>(last.y) + t.dv)};
            if (t.accepted) {
                last = at;
                captures.push_back(toNorm(at));
            }
            names.push_back("touch-" + std::to_string(names.size()) + ".png");
            expected.push_back(captures.size() == 4
                                   ? blankDrawing()
                                   : calibrationScreen(lamp, lamp, captures, !t.accepted));
            s += penAt(at) + "frame\n" + penOff() + "frame\nframe\nscreenshot " +
                 (out / names.back()).string() + "\n";
        }
        // A in the drawing screen goes back to the title, and A there calibrates again.
        s += "press 0 A\nframe 2\npress 0 A\nframe 2\n";
        for (const Dot& capture : kWarningLimit)
            s += penAt(capture) + "frame\n" + penOff() + "frame\n";
        // The warning is weighed as the drawing screen opens.
        names.push_back("warning-limit.png");
        expected.push_back(blankDrawing());
        return s + "frame\nscreenshot " + (out / names.back()).string() + "\n";
    };
    std::vector<std::string> errors;
    ASSERT_NO_FATAL_FAILURE(runBoth(
        dir,
        [&](const std::string& side) {
            const std::string path = dir / (side + ".vscript");
            std::ofstream(path, std::ios::binary) << script(dir.path() / side);
            return std::vector<std::string>{"--headless", "--script", path};
        },
        &errors));
    for (size_t i = 0; i < names.size(); i++) {
        SCOPED_TRACE(names[i]);
        EXPECT_TRUE(matches(dir / ("cross/" + names[i]), expected[i]));
        EXPECT_TRUE(samePicture(dir / ("cross/" + names[i]), dir / ("native/" + names[i])));
    }
    EXPECT_EQ(errors[0], errors[1]) << "the calibration's warnings, cross and native";
}

}  // namespace
}  // namespace e2e
