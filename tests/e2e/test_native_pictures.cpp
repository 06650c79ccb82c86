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
// arguments `args` gives for its side, after making the folder DIR/SIDE for its output.
void runBoth(const TempDir& dir,
             const std::function<std::vector<std::string>(const std::string&)>& args) {
    for (const std::string side : kSides) {
        fs::create_directories(dir.path() / side);
        const RunResult r = run(side == "cross" ? VANTREL_EXE : VANTREL_NATIVE_EXE, args(side));
        ASSERT_EQ(r.status, 0) << side << ": " << r.err;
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

}  // namespace
}  // namespace e2e
