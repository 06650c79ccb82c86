// The desktop mode end to end, headless through the pointer log: a scripted calibration on a
// 1920 x 1080 screen, then what the pen does to the pointer, the positions checked against the
// map the four touches make, worked out here; the calibration kept and come back to; the
// calibration screen at the screen's size; how the mode ends; the options it refuses.
#include <cstdlib>
#include <fstream>

#include "desktop_harness.h"

namespace e2e {
namespace {

constexpr int kWidth1080p = 1920;
constexpr int kHeight1080p = 1080;

RunResult runDesktop(const TempDir& dir, const std::string& script,
                     const std::vector<std::string>& extra = {},
                     const std::string& screen = "1920x1080") {
    std::vector<std::string> args{"--desktop", "--screen", screen, "--pointer-log",
                                  dir / "pointer.log"};
    args.insert(args.end(), extra.begin(), extra.end());
    return runScript(VANTREL_EXE, dir, script, args);
}

// Expects `e` to be `what` at the pixel the map gives for `camera`, within one pixel.
void expectAt(const LoggedEvent& e, const std::string& what, const TouchMap& map,
              const Dot& camera) {
    EXPECT_EQ(e.what, what) << "at frame " << e.frame;
    EXPECT_NEAR(e.x, map.pixelX(camera), 1) << e.what << " at frame " << e.frame;
    EXPECT_NEAR(e.y, map.pixelY(camera), 1) << e.what << " at frame " << e.frame;
}

TEST(DesktopMode, ThePenClicksDragsAndRightClicksWhereTheTouchesMapIt) {
    TempDir dir;
    const Dot tap{505, 390}, hold{600, 300}, afterB{420, 450}, outside{1000, 20};
    std::vector<Dot> path;
    for (int i = 0; i <= 8; i++) path.push_back({static_cast<uint32_t>(400 + 25 * i), 470});
    std::string s = desktopStart() + calibration() + touch(tap, 4, 30);
    for (const Dot& p : path) s += cameraSees({p}) + "frame\n";
    s += cameraSees({}) + "frame 30\n";
    s += touch(hold, 130, 30);                         // still for 1.3 s
    s += "press 0 B\nframe\n" + touch(afterB, 4, 30);  // B, then a tap
    s += touch(outside, 20, 30);                       // beyond the top-right corner
    const RunResult r = runDesktop(dir, s, {"--smooth", "off"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("the pen is the pointer on the screen 1920x1080+0+0"), std::string::npos)
        << r.err;

    const TouchMap map(kTouches, kWidth1080p, kHeight1080p);
    const std::vector<LoggedEvent> e = readPointerLog(dir / "pointer.log");
    ASSERT_EQ(e.size(), 3 + 1 + 1 + (path.size() - 1) + 1 + 3 + 3 + 3) << describe(e);
    size_t i = 0;
    // The tap: a click at the spot touched.
    expectAt(e[i++], "move", map, tap);
    expectAt(e[i++], "press left", map, tap);
    expectAt(e[i++], "release left", map, tap);
    // The drag: pressed where it began, along the path, released where it ended.
    expectAt(e[i++], "move", map, path.front());
    expectAt(e[i++], "press left", map, path.front());
    for (size_t p = 1; p < path.size(); p++) expectAt(e[i++], "move", map, path[p]);
    expectAt(e[i++], "release left", map, path.back());
    // Held still: a right click a second after the touch began.
    expectAt(e[i++], "move", map, hold);
    expectAt(e[i], "press right", map, hold);
    EXPECT_EQ(e[i].frame - e[i - 1].frame, 100) << "1 s at the mode's 100 frames a second";
    i++;
    expectAt(e[i++], "release right", map, hold);
    // B: the next touch is a right click.
    expectAt(e[i++], "move", map, afterB);
    expectAt(e[i++], "press right", map, afterB);
    expectAt(e[i++], "release right", map, afterB);
    // Off the screen: at its edge.
    EXPECT_EQ(e[i].what, "move");
    EXPECT_EQ(e[i].x, kWidth1080p - 1) << describe(e);
    EXPECT_EQ(e[i].y, 0) << describe(e);
}

TEST(DesktopMode, ARefusedTouchAndTheLightsBeforeThePenMoveNothing) {
    TempDir dir;
    const Dot secondLamp{100, 700}, goneLamp{520, 300}, tap{505, 390};
    // A touch 0.01 from the first is refused: the second target is still to be touched.
    const Dot tooClose{kTouches.at[0].x + 8, kTouches.at[0].y + 4};
    const auto sees = [&](const std::vector<Dot>& pens) {
        std::vector<Dot> all{secondLamp};
        all.insert(all.end(), pens.begin(), pens.end());
        return cameraSees(all);
    };
    // A lamp near the tap's spot is in view when the mode starts, and goes out during the
    // calibration: the background learnt after it no longer hides the pen there.
    std::string s = "remote 0 on\nremote 1 on\n" + sees({goneLamp}) + "frame 30\n";
    s += sees({goneLamp, kTouches.at[0]}) + "frame 3\n" + sees({goneLamp}) + "frame 3\n";
    for (const Dot& d : {tooClose, kTouches.at[1], kTouches.at[2], kTouches.at[3]})
        s += sees({d}) + "frame 3\n" + sees({}) + "frame 3\n";
    s += sees({}) + "frame 30\n" + sees({tap}) + "frame 4\n" + sees({}) + "frame 30\n";
    const RunResult r = runDesktop(dir, s, {"--smooth", "off"});
    ASSERT_EQ(r.status, 0) << r.err;
    const TouchMap map(kTouches, kWidth1080p, kHeight1080p);
    const std::vector<LoggedEvent> e = readPointerLog(dir / "pointer.log");
    ASSERT_EQ(e.size(), 3u) << "only the tap, and where the four accepted touches map it"
                            << describe(e);
    expectAt(e[0], "move", map, tap);
    expectAt(e[1], "press left", map, tap);
    expectAt(e[2], "release left", map, tap);
}

TEST(DesktopMode, SmoothingLeavesATapWhereItTouchedAndFollowsADrag) {
    TempDir dir;
    const Dot tap{505, 390};
    std::string s = desktopStart() + calibration() + touch(tap, 4, 30);
    for (int i = 0; i <= 40; i++)
        s += cameraSees({Dot{static_cast<uint32_t>(400 + 5 * i), 470}}) + "frame\n";
    s += cameraSees({Dot{600, 470}}) + "frame 60\n" + cameraSees({}) + "frame\n";
    const RunResult r = runDesktop(dir, s);  // the default smoothing
    ASSERT_EQ(r.status, 0) << r.err;
    const TouchMap map(kTouches, kWidth1080p, kHeight1080p);
    const std::vector<LoggedEvent> e = readPointerLog(dir / "pointer.log");
    ASSERT_GE(e.size(), 6u) << describe(e);
    expectAt(e[1], "press left", map, tap);
    expectAt(e[2], "release left", map, tap);
    expectAt(e[4], "press left", map, Dot{400, 470});
    expectAt(e.back(), "release left", map, Dot{600, 470});
}

TEST(DesktopMode, TheCalibrationScreenIsDrawnAtTheScreensOwnSize) {
    TempDir dir;
    const std::string s = desktopStart() + touch(kTouches.at[0]) + screenshot(dir, "one.png");
    const RunResult r = runDesktop(dir, s, {"--screenshot", dir / "last.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"one.png", "last.png"}) {
        SCOPED_TRACE(name);
        const Picture p = readPng(dir / name, kWidth1080p, kHeight1080p);
        ASSERT_TRUE(p.ok()) << p.error;
        // The targets a tenth in from each corner, marks grown to 14 x 14 pixels: the first
        // touched, the second the current one, the others still to come.
        EXPECT_EQ(p.at(192, 108), widen(kGreen));
        EXPECT_EQ(p.at(186, 102), widen(kGreen));
        EXPECT_EQ(p.at(199, 115), widen(kGreen));
        EXPECT_EQ(p.at(185, 108), widen(kWhite));
        EXPECT_EQ(p.at(200, 108), widen(kWhite));
        EXPECT_EQ(p.at(1728, 108), widen(kGolden));
        EXPECT_EQ(p.at(192, 972), widen(kBlack));
        EXPECT_EQ(p.at(1728, 972), widen(kBlack));
        EXPECT_EQ(p.at(20, 540), widen(kWhite));
        // The camera's view in the middle, enlarged twice: somewhere black, left of centre.
        bool panel = false;
        for (int x = 400; x < 960 && !panel; x++) panel = p.at(x, 560) == widen(kBlack);
        EXPECT_TRUE(panel);
    }
}

TEST(DesktopMode, TheCalibrationIsKeptForItsScreenAndComeBackTo) {
    TempDir dir;
    const std::string kept = dir / "kept-calibration";
    const Dot tap{505, 390};
    ASSERT_EQ(runDesktop(dir, desktopStart() + calibration(), {"--calibration", kept}).status, 0);
    const std::string text = readFile(kept);
    EXPECT_EQ(
        text.rfind("vantrel-calibration 2\ncamera 1\nscreen 1920 1080 0 0\npoint 300 200 ", 0), 0u)
        << text;

    const TouchMap map(kTouches, kWidth1080p, kHeight1080p);
    const std::string comeBack = desktopStart() + "press 0 TWO\nframe\n" + touch(tap, 4, 30);
    RunResult r = runDesktop(dir, comeBack, {"--calibration", kept, "--smooth", "off"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("back to the calibration kept in " + kept), std::string::npos) << r.err;
    std::vector<LoggedEvent> e = readPointerLog(dir / "pointer.log");
    ASSERT_EQ(e.size(), 3u) << describe(e);
    expectAt(e[1], "press left", map, tap);

    struct Refusal {
        const char* what;
        std::string script;
        std::vector<std::string> extra;
        const char* said;
    };
    const std::string lampMoved = "remote 0 on\nremote 1 on\ndots 1 700,700\nframe 30\n";
    const Refusal refusals[] = {
        {"the camera moved", lampMoved + "press 0 TWO\nframe\n", {}, "The camera has moved"},
        {"another screen", comeBack, {}, "made for another screen"},
        {"another camera",
         "remote 0 on\ndots 0 960,40\nframe 30\npress 0 TWO\nframe\n",
         {},
         "made with Wiimote #2 as the camera, and the camera is Wiimote #1"},
    };
    for (const Refusal& f : refusals) {
        SCOPED_TRACE(f.what);
        std::vector<std::string> extra{"--calibration", kept};
        extra.insert(extra.end(), f.extra.begin(), f.extra.end());
        r = runDesktop(dir, f.script, extra,
                       std::string(f.what) == "another screen" ? "1280x720" : "1920x1080");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(f.said), std::string::npos) << r.err;
        EXPECT_TRUE(readPointerLog(dir / "pointer.log").empty()) << "still calibrating";
    }
    EXPECT_EQ(readFile(kept), text) << "a refusal leaves the kept calibration as it was";

    // The board does not take a screen's calibration for its own.
    r = runScript(VANTREL_EXE, dir, "remote 0 on\nremote 1 on\nframe\npress 0 TWO\nframe\n",
                  {"--calibration", kept});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("made for the desktop mode"), std::string::npos) << r.err;
}

TEST(DesktopMode, NoButtonIsLeftHeldHoweverTheModeEnds) {
    const Dot a{400, 470}, b{500, 470};
    const std::string drag =
        desktopStart() + calibration() + cameraSees({a}) + "frame\n" + cameraSees({b}) + "frame\n";
    for (const char* ending : {"", "press 0 HOME\nframe\n", "pad press START\nframe\n"}) {
        SCOPED_TRACE(ending);
        TempDir dir;
        const RunResult r = runDesktop(dir, drag + ending, {"--smooth", "off"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<LoggedEvent> e = readPointerLog(dir / "pointer.log");
        ASSERT_FALSE(e.empty());
        EXPECT_EQ(e.back().what, "release left") << describe(e);
        EXPECT_NEAR(e.back().x, TouchMap(kTouches, kWidth1080p, kHeight1080p).pixelX(b), 1);
    }
    // A on a Remote calibrates again: the drag under way is let go first.
    TempDir dir;
    const RunResult r = runDesktop(dir, drag + "press 0 A\nframe\n" + cameraSees({b}) + "frame\n",
                                   {"--smooth", "off"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<LoggedEvent> e = readPointerLog(dir / "pointer.log");
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.back().what, "release left") << describe(e);
}

TEST(DesktopMode, ARecordedSessionReplaysToTheSameEvents) {
    TempDir dir;
    std::string s = desktopStart() + calibration() + touch({505, 390}, 4, 30);
    for (int i = 0; i <= 10; i++)
        s += cameraSees({Dot{static_cast<uint32_t>(400 + 20 * i), 470}}) + "frame\n";
    s += cameraSees({}) + "frame 10\n" + touch({600, 300}, 120, 10);
    const std::string recording = dir / "recorded.vscript";
    ASSERT_EQ(runDesktop(dir, s, {"--record", recording}).status, 0);
    const std::string first = readFile(dir / "pointer.log");
    ASSERT_FALSE(first.empty());
    const RunResult replay =
        run(VANTREL_EXE, {"--headless", "--desktop", "--screen", "1920x1080", "--script", recording,
                          "--pointer-log", dir / "replayed.log"});
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(readFile(dir / "replayed.log"), first);
}

TEST(DesktopMode, OptionsItCannotTakeAreUsageErrors) {
    TempDir dir;
    std::ofstream(dir / "s.vscript") << desktopStart();
    const std::string script = dir / "s.vscript";
    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    const Case cases[] = {
        {{"--headless", "--script", script, "--pointer", "uinput"}, "--pointer is for the desktop"},
        {{"--headless", "--script", script, "--dwell", "0"}, "--dwell is for the desktop"},
        {{"--headless", "--desktop", "--script", script}, "needs --screen WxH"},
        {{"--headless", "--desktop", "--screen", "1920x", "--script", script}, "--screen"},
        {{"--headless", "--desktop", "--screen", "0x1080", "--script", script}, "not WxH"},
        {{"--headless", "--desktop", "--screen", "1920x1080+5", "--script", script}, "not WxH"},
        {{"--headless", "--desktop", "--screen", "640x480", "--smooth", "max", "--script", script},
         "--smooth"},
        {{"--headless", "--desktop", "--screen", "640x480", "--dwell", "11", "--script", script},
         "--dwell"},
        {{"--headless", "--desktop", "--screen", "640x480", "--pointer", "mouse", "--script",
          script},
         "--pointer"},
        {{"--headless", "--desktop", "--screen", "640x480", "--frames-dir", dir / "f", "--script",
          script},
         "--frames-dir is for the board"},
        {{"--headless", "--desktop", "--screen", "640x480", "--pointer-log", script, "--script",
          script},
         "--pointer-log"},
        {{"--headless", "--desktop", "--screen", "640x480", "--calibration", dir.path().string(),
          "--script", script},
         "it is a folder, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back() + " " + c.said);
        const RunResult r = run(VANTREL_EXE, c.args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
}

// A pointer that cannot be opened ends the run at once, saying why in one line.
TEST(DesktopMode, APointerThatCannotBeOpenedSaysWhy) {
    TempDir dir;
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const RunResult r = runScript(VANTREL_EXE, dir, desktopStart(),
                                  {"--desktop", "--screen", "1920x1080", "--pointer", "xtest"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "vantrel: --pointer xtest: no X display (DISPLAY is not set)\n");
}

}  // namespace
}  // namespace e2e
