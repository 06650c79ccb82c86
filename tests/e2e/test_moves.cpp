// The moves between the modes: every row of the move table, seen through the screen each
// move leads to, and the exits.
#include <sstream>

#include "harness.h"

namespace e2e {
namespace {

const Dot kCapture0{128, 96};
const Norm kNorm0 = toNorm(kCapture0);

std::string touch(const Dot& at) {
    return penAt(at) + "frame\n" + penOff() + "frame\n";
}

// One session through all modes. Remote 0 sees a light of its own at (300, 300): a swap
// would make it the camera, and the panels and strokes would show that.
TEST(Moves, EveryMoveOfTheTable) {
    TempDir dir;
    const auto shot = [&dir](const std::string& name) { return screenshot(dir, name); };
    std::string s = "remote 0 on\nremote 1 on\ndots 0 300,300\n" + penOff();
    s += "frame\n" + shot("t0.png");
    // Title: A and B in one frame enter the calibration; B is not acted on.
    s += "press 0 A B\nframe\n" + shot("t0-moving.png") + "frame\n" + shot("c0.png");
    // Calibration: B returns to the title.
    s += "press 0 B\nframe 2\n" + shot("t1.png");
    // Title: B, here from the camera Remote, opens the test screen.
    s += "press 1 B\nframe 2\n" + shot("s0.png");
    // Test: B re-learns the static dots.
    s += "dots 1 960,40 700,500\nframe\n" + shot("s1.png");
    s += "press 0 B\nframe 2\n" + shot("s2.png") + penOff();
    // Test: A returns to the title; holding it makes no further move.
    s += "hold 0 A\nframe 3\n" + shot("t2.png") + "release 0 A\nframe\n";
    // Title: + and - in one frame swap once; + alone swaps back.
    s += "press 0 PLUS MINUS\nframe 2\n" + shot("t3.png");
    s += "press 0 PLUS\nframe 2\n" + shot("t4.png");
    // Title: A enters the calibration; one capture.
    s += "press 0 A\nframe 2\n" + shot("c1.png") + touch(kCapture0) + "frame\n" + shot("c2.png");
    // Calibration: + and - do nothing.
    s += "press 0 PLUS\nframe 2\n" + shot("c3.png") + "press 1 MINUS\nframe 2\n" + shot("c4.png");
    // Calibration: A starts the pass over.
    s += "press 0 A\nframe 2\n" + shot("c5.png");
    s += touch(kCapture0) + "frame\n";
    // Calibration without the camera Remote: A does nothing, B still returns to the title.
    s += "remote 1 off\npress 0 A\nframe 2\n" + shot("c6.png");
    s += "press 0 B\nframe 2\n" + shot("t5.png");
    // Title without the camera Remote: A and B do nothing, + in the same frame still swaps.
    s += "press 0 A B PLUS\nframe 2\n" + shot("t6.png");
    s += "remote 1 on\n" + penOff() + "press 0 MINUS\nframe 2\n" + shot("t7.png");
    // A full calibration enters the drawing screen.
    s += "press 0 A\nframe 2\n" + touch({128, 96}) + touch({896, 96}) + touch({128, 672}) +
         touch({896, 672}) + "frame\n" + shot("d0.png");
    // Drawing: + and B do nothing; the stroke still comes from Remote 1.
    s += "press 0 PLUS\nframe\npress 0 B\nframe\n";
    s += penAtPixel(200, 200) + "frame\n" + penAtPixel(300, 200) + "frame\n" + penOff() +
         "frame\n" + shot("d1.png");
    // Drawing without the camera Remote (it reads as disconnected): A is refused.
    s += "accel 1 0 0 0\npress 0 A\nframe 2\n" + shot("d2.png");
    // Drawing: A returns to the title, and the drawing is gone.
    s += "accel 1 128 128 154\npress 0 A\nframe 2\n" + shot("t8.png");
    // The next calibration starts over: three captures leave it calibrating.
    s += "press 0 A\nframe 2\n" + touch({128, 96}) + touch({896, 96}) + touch({128, 672}) +
         "frame\n" + shot("c7.png");

    const RunResult r = runScript(VANTREL_EXE, dir, s);
    ASSERT_EQ(r.status, 0) << r.err;

    const std::vector<Region> credits{kCreditBlock};
    const Canvas title = titleScreen(false, 1, 0, true);
    const std::vector<Dot> lamp{kLamp};
    const Canvas calib0 = calibrationScreen(lamp, lamp, {});
    const Canvas calib1 = calibrationScreen(lamp, lamp, {kNorm0});
    EXPECT_TRUE(matches(dir / "t0.png", title, credits));
    EXPECT_TRUE(matches(dir / "t0-moving.png", title, credits)) << "the move shows a frame later";
    EXPECT_TRUE(matches(dir / "c0.png", calib0)) << "title: A (with B) -> calibration";
    EXPECT_TRUE(matches(dir / "t1.png", title, credits)) << "calibration: B -> title";
    EXPECT_TRUE(matches(dir / "s0.png", testScreen(1, lamp, lamp))) << "title: B -> test";
    const std::vector<Dot> two{kLamp, {700, 500}};
    EXPECT_TRUE(matches(dir / "s1.png", testScreen(1, two, lamp)));
    EXPECT_TRUE(matches(dir / "s2.png", testScreen(1, two, two))) << "test: B re-learns";
    EXPECT_TRUE(matches(dir / "t2.png", title, credits)) << "test: held A -> title, once";
    EXPECT_TRUE(matches(dir / "t3.png", titleScreen(false, 0, 1, true), credits))
        << "+ and - together swap once";
    EXPECT_TRUE(matches(dir / "t4.png", title, credits)) << "+ swaps back";
    EXPECT_TRUE(matches(dir / "c1.png", calib0)) << "title: A -> calibration";
    EXPECT_TRUE(matches(dir / "c2.png", calib1));
    EXPECT_TRUE(matches(dir / "c3.png", calib1)) << "+ on the calibration screen";
    EXPECT_TRUE(matches(dir / "c4.png", calib1)) << "- on the calibration screen";
    EXPECT_TRUE(matches(dir / "c5.png", calib0)) << "calibration: A starts over";
    EXPECT_TRUE(matches(dir / "c6.png", calibrationScreen({}, lamp, {kNorm0})))
        << "calibration: A refused without the camera Remote";
    EXPECT_TRUE(matches(dir / "t5.png", titleScreen(false, 1, 0, false), credits))
        << "calibration: B -> title without the camera Remote";
    EXPECT_TRUE(matches(dir / "t6.png", titleScreen(false, 0, 1, true), credits))
        << "title: A, B refused and + swaps without the camera Remote";
    EXPECT_TRUE(matches(dir / "t7.png", title, credits));
    EXPECT_TRUE(matches(dir / "d0.png", blankDrawing())) << "fourth capture -> drawing";
    // The stroke from (200.67, 200.67) to (300.67, 200.67): one black line on row 200.
    Canvas stroke;
    stroke.fill(kWhite);
    stroke.line(200, 200, 300, 200, kBlack);
    EXPECT_TRUE(matches(dir / "d1.png", withControlBar(stroke, 0, 0)))
        << "+ and B on the drawing screen do nothing";
    EXPECT_TRUE(matches(dir / "d2.png", withControlBar(stroke, 0, 0)))
        << "drawing: A refused without the camera Remote";
    EXPECT_TRUE(matches(dir / "t8.png", title, credits)) << "drawing: A -> title";
    EXPECT_TRUE(
        matches(dir / "c7.png",
                calibrationScreen(lamp, lamp, {kNorm0, toNorm({896, 96}), toNorm({128, 672})})))
        << "after drawing, four new captures are needed";
}

int framesIn(const std::string& script) {
    std::istringstream lines(script);
    std::string word;
    int frames = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        if (!(words >> word) || word != "frame") continue;
        int n = 1;
        words >> n;
        frames += n;
    }
    return frames;
}

struct ExitCase {
    const char* name;
    std::string before;  // the session up to the exit
    std::string exit;    // the commands that ask for the restart
    Canvas last;         // the picture presented last, before the exit's frame
    std::vector<Region> ignore;
};

// HOME on either Remote, or Start on the pad, ends the program in that frame: nothing after it
// runs, that frame is not presented, and the status is 0.
TEST(Moves, HomeOrStartEndsTheProgramAtOnce) {
    const std::string both = "remote 0 on\nremote 1 on\n";
    const std::vector<ExitCase> cases{
        {"HOME on the button Remote, title; HOME on channel 2 is not read",
         both + "remote 2 on\nframe\npress 2 HOME\nframe\n",
         "press 0 HOME\n",
         titleScreen(false, 1, 0, true),
         {kCreditBlock}},
        {"HOME on the camera Remote, test screen",
         both + "frame\npress 0 B\nframe 2\n",
         "press 1 HOME\n",
         testScreen(1, {}, {}),
         {}},
        {"HOME on Remote 0, the camera after a swap, test screen",
         both + "frame\npress 0 B\nframe 2\npress 0 PLUS\nframe 2\n",
         "press 0 HOME\n",
         testScreen(0, {}, {}),
         {}},
        {"Start on the pad, calibration",
         both + "frame\npress 0 A\nframe 2\n",
         "pad press START\n",
         calibrationScreen({}, {}, {}),
         {}},
        {"HOME on the camera Remote, drawing",
         calibrateScript(),
         "press 1 HOME\n",
         blankDrawing(),
         {}},
        {"Start on the pad with no Remote at all",
         "frame 2\n",
         "pad hold START\n",
         titleScreen(false, 1, 0, false),
         {kCreditBlock}},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string script = c.before + c.exit + "frame\n" + screenshot(dir, "after.png") +
                                   "pad release START\nframe 5\n";
        const RunResult r =
            runScript(VANTREL_EXE, dir, script,
                      {"--screenshot", dir / "end.png", "--frames-dir", dir / "frames"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(fs::exists(dir / "after.png")) << "the script went on after the exit";
        const int presented = framesIn(c.before) + 1;  // with the one at start-up
        char last[32];
        std::snprintf(last, sizeof last, "frame-%06d.png", presented - 1);
        char next[32];
        std::snprintf(next, sizeof next, "frame-%06d.png", presented);
        EXPECT_TRUE(fs::exists(dir.path() / "frames" / last));
        EXPECT_FALSE(fs::exists(dir.path() / "frames" / next)) << "the exit's frame was presented";
        EXPECT_TRUE(matches(dir / "end.png", c.last, c.ignore));
    }
}

}  // namespace
}  // namespace e2e
