// The test screen: the camera panel's markers (static, dynamic, calibrated), where odd camera
// positions land, re-learning the static dots with B and after a swap.
#include "harness.h"

namespace e2e {
namespace {

constexpr uint32_t kMinus1 = 0xffffffffu;  // how the field holds the position -1

TEST(TestScreen, MarkersFollowTheCameraAndTheStaticDots) {
    TempDir dir;
    std::string s =
        "remote 0 on\n"
        "remote 1 on\n"
        "dots 0 300,300\n"          // seen by the button Remote; learned only once it is the camera
        "dots 1 500,300 200,600\n"  // two lamps in view at start-up
        "frame\n"
        "press 0 B\n"
        "frame 2\n" +  // the move to the test screen learns the same two lamps
        screenshot(dir, "lamps.png") +
        // Closeness to a static dot: a city-block distance of 9 is close, 10 is not.
        "dots 1 495,296 510,300 505,304 505,305\n"
        "frame\n" +
        screenshot(dir, "closeness.png") +
        // (0, 0) is an empty slot; (0, 5) is a dot; -1 lands just left of the square, 1100 right.
        "dots 1 0,0 0,5 -1,300 1100,300\n"
        "frame\n" +
        screenshot(dir, "edges.png") +
        // The centre and the far corner; a negative y far above the canvas; extreme values
        // whose 16-bit cut of the corner lands back on the canvas at (99, 200).
        "dots 1 512,384 1023,767 300,-1 2147483647,393216600\n"
        "frame\n" +
        screenshot(dir, "corners.png") +
        // Same marker cell: the later slot is drawn over the earlier one.
        "dots 1 200,600 207,605\n"
        "frame\n" +
        screenshot(dir, "dynamic-over-static.png") +
        "dots 1 207,605 200,600\n"
        "frame\n" +
        screenshot(dir, "static-over-dynamic.png") +
        // B forgets the lamps and learns what is in view now; the frame of the press still
        // shows the old colours.
        "dots 1 700,500\n"
        "press 0 B\n"
        "frame\n" +
        screenshot(dir, "b-pressed.png") + "frame\n" + screenshot(dir, "b-learned.png") +
        "dots 1 500,300\n"
        "frame\n" +
        screenshot(dir, "b-forgot.png") +
        // The swap makes the button Remote the camera and learns what it sees.
        "press 1 PLUS\n"
        "frame 2\n" +
        screenshot(dir, "swapped.png") + "press 0 minus\nframe 2\n" +
        screenshot(dir, "swapped-back.png");
    const RunResult r = runScript(VANTREL_EXE, dir, s);
    ASSERT_EQ(r.status, 0) << r.err;

    const std::vector<Dot> lamps{{500, 300}, {200, 600}};
    EXPECT_TRUE(matches(dir / "lamps.png", testScreen(1, lamps, lamps)));
    EXPECT_TRUE(matches(dir / "closeness.png",
                        testScreen(1, {{495, 296}, {510, 300}, {505, 304}, {505, 305}}, lamps)));
    // Marker positions, from (100 + x / 8, 100 + y / 6): (0, 5) at (100, 100); -1 = 4294967295
    // gives 100 + 536870911, cut to 16 bits 99; 1100 gives 237.
    EXPECT_TRUE(matches(dir / "edges.png",
                        testScreen(1, {{0, 0}, {0, 5}, {kMinus1, 300}, {1100, 300}}, lamps)));
    Canvas edges = testScreen(1, {}, lamps);
    edges.rect(100, 100, 2, 2, kCyan);
    edges.rect(99, 150, 2, 2, kCyan);
    edges.rect(237, 150, 2, 2, kCyan);
    EXPECT_TRUE(matches(dir / "edges.png", edges)) << "markers at the positions worked by hand";
    // (512, 384) at (164, 164); (1023, 767) at (227, 227), one pixel past the square.
    const std::vector<Dot> corners{
        {512, 384}, {1023, 767}, {300, kMinus1}, {2147483647u, 393216600u}};
    EXPECT_TRUE(matches(dir / "corners.png", testScreen(1, corners, lamps)));
    Canvas handCorners = testScreen(1, {}, lamps);
    handCorners.rect(164, 164, 2, 2, kCyan);
    handCorners.rect(227, 227, 2, 2, kCyan);
    handCorners.rect(99, 200, 2, 2, kCyan);
    EXPECT_TRUE(matches(dir / "corners.png", handCorners));

    EXPECT_TRUE(
        matches(dir / "dynamic-over-static.png", testScreen(1, {{200, 600}, {207, 605}}, lamps)));
    EXPECT_TRUE(
        matches(dir / "static-over-dynamic.png", testScreen(1, {{207, 605}, {200, 600}}, lamps)));
    Canvas cyanCell = testScreen(1, {}, lamps);
    cyanCell.rect(125, 200, 2, 2, kCyan);
    EXPECT_TRUE(matches(dir / "dynamic-over-static.png", cyanCell));

    const std::vector<Dot> newLamp{{700, 500}};
    EXPECT_TRUE(matches(dir / "b-pressed.png", testScreen(1, newLamp, lamps)));
    EXPECT_TRUE(matches(dir / "b-learned.png", testScreen(1, newLamp, newLamp)));
    EXPECT_TRUE(matches(dir / "b-forgot.png", testScreen(1, {{500, 300}}, newLamp)));
    EXPECT_TRUE(matches(dir / "swapped.png", testScreen(0, {{300, 300}}, {{300, 300}})));
    EXPECT_TRUE(matches(dir / "swapped-back.png", testScreen(1, {{500, 300}}, {{500, 300}})));
}

// Calibrated markers appear only when a capture was taken in the frame in which the
// calibration was left: B with the pen lit learns the pen as static, so the touch under way
// ends there and becomes capture 0, and the title's B does not reset the count.
TEST(TestScreen, CaptureTakenWhileLeavingCalibrationIsMarked) {
    TempDir dir;
    const std::string s =
        "remote 0 on\n"
        "remote 1 on\n"
        "dots 1 500,300\n"
        "frame\n"
        "press 0 A\n"
        "frame 2\n"
        "dots 1 500,300 512,384\n"  // the pen appears: the touch begins at (512, 384)
        "frame\n"
        "press 0 B\n"
        "frame\n" +
        screenshot(dir, "leaving.png") +
        "dots 1 500,300\n"
        "frame\n" +
        screenshot(dir, "title.png") +
        "press 0 B\n"
        "frame 2\n" +
        screenshot(dir, "test.png");
    const RunResult r = runScript(VANTREL_EXE, dir, s);
    ASSERT_EQ(r.status, 0) << r.err;

    // The frame of B still draws the calibration, count already 0, the pen now static.
    const std::vector<Dot> withPen{{500, 300}, {512, 384}};
    EXPECT_TRUE(matches(dir / "leaving.png", calibrationScreen(withPen, withPen, {})));
    EXPECT_TRUE(matches(dir / "title.png", titleScreen(false, 1, 0, true), {kCreditBlock}));
    // (512, 384) is normalized (0.5, 0.5): the green marker at (164, 164).
    EXPECT_TRUE(
        matches(dir / "test.png", testScreen(1, {{500, 300}}, {{500, 300}}, {toNorm({512, 384})})));
    Canvas hand = testScreen(1, {{500, 300}}, {{500, 300}});
    hand.rect(164, 164, 2, 2, kGreen);
    EXPECT_TRUE(matches(dir / "test.png", hand));
}

}  // namespace
}  // namespace e2e
