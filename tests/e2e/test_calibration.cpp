// The calibration screen and its captures: a touch that moves, a refused touch and its
// message, two pens, touches ended by the Remote going away, odd camera positions, and the
// step into drawing.
#include "harness.h"

namespace e2e {
namespace {

std::string dots(const std::string& list) {
    return "dots 1 " + std::to_string(kLamp.x) + "," + std::to_string(kLamp.y) + " " + list + "\n";
}

std::string touch(const Dot& at) {
    return penAt(at) + "frame\n" + penOff() + "frame\n";
}

TEST(Calibration, FullPassWithRefusedAndMovingTouches) {
    TempDir dir;
    const auto shot = [&dir](const std::string& name) { return screenshot(dir, name); };
    std::string s =
        "remote 0 on\nremote 1 on\n" + penOff() + "frame\npress 0 A\nframe 2\n" + shot("start.png");
    // A touch that begins at (128, 96) and moves on is captured where it began.
    s += penAt({128, 96}) + "frame\n" + shot("moving-0.png");
    s += penAt({300, 200}) + "frame\n" + penAt({500, 300}) + "frame\n" + shot("moving-1.png");
    s += penOff() + "frame\n" + shot("taken.png") + "frame\n" + shot("one.png");
    // (150, 110) lies about 0.028 from capture 0: refused, and the refusal shown afterwards.
    s += penAt({150, 110}) + "frame\n" + penOff() + "frame\n" + shot("refusing.png");
    s += "frame\n" + shot("refused.png");
    // Two pens neither begin nor end a touch.
    s += dots("600,300 700,300") + "frame\n" + shot("two-pens.png");
    s += penOff() + "frame\n" + shot("two-pens-gone.png");
    // A touch under way survives a second pen and is taken when both go dark.
    s += penAt({896, 96}) + "frame\n" + dots("896,96 600,600") + "frame\n" + penOff() +
         "frame\nframe\n" + shot("two.png");
    // Close to capture 0 but far from capture 1, the one accepted last: accepted.
    s += touch({135, 100}) + "frame\n" + shot("three.png");
    // A with the pen lit: the pen is learned as static, so the touch under way is taken at
    // once as the first capture of the new pass.
    s += penAt({896, 672}) + "frame\npress 0 A\nframe\n" + shot("restart-lit.png");
    s += "frame\n" + shot("restart-lit-next.png") + penOff() + "frame\n";
    // A refused touch, then A: the new pass clears the message.
    s += touch({900, 660}) + "frame\n" + shot("refused-again.png");
    s += "press 0 A\nframe\n" + shot("restart.png");
    // The camera Remote going away ends the touch under way.
    s += penAt({128, 96}) + "frame\nremote 1 off\nframe\nremote 1 on\n" + penOff() + "frame\n" +
         shot("remote-gone.png");
    // A touch beginning at (0, 300), one coordinate 0, is taken when the pen goes dark.
    s += dots("0,300") + "frame\n" + penOff() + "frame\nframe\n" + shot("zero-x.png");
    // Extreme camera positions on the panel; three pens make no touch.
    s += dots("-1,300 2147483647,393216600 -2147483648,0") + "frame\n" + shot("extreme.png");
    // A touch at (-1, -1) is taken like any other.
    s += penOff() + "frame\n" + dots("-1,-1") + "frame\n" + penOff() + "frame\nframe\n" +
         shot("extreme-capture.png");
    // The fourth capture: its frame still shows three done; the next is the drawing screen.
    s += penAt({896, 672}) + "frame\n" + penOff() + "frame\n" + shot("fourth.png") + "frame\n" +
         shot("drawing.png");

    const RunResult r = runScript(VANTREL_EXE, dir, s);
    ASSERT_EQ(r.status, 0) << r.err;

    const std::vector<Dot> lamp{kLamp};
    const Norm c0 = toNorm({128, 96}), c1 = toNorm({896, 96}), c2 = toNorm({135, 100});
    EXPECT_TRUE(matches(dir / "start.png", calibrationScreen(lamp, lamp, {})));
    EXPECT_TRUE(matches(dir / "moving-0.png", calibrationScreen({kLamp, {128, 96}}, lamp, {})));
    EXPECT_TRUE(matches(dir / "moving-1.png", calibrationScreen({kLamp, {500, 300}}, lamp, {})));
    EXPECT_TRUE(matches(dir / "taken.png", calibrationScreen(lamp, lamp, {})))
        << "a capture shows from the next frame on";
    const Canvas one = calibrationScreen(lamp, lamp, {c0});
    EXPECT_TRUE(matches(dir / "one.png", one)) << "captured where the touch began";
    // By hand: marker at (100 + 128/8, 164 + 96/6) = (116, 180), list line "0: 0.125, 0.125",
    // target 0 green, target 1 golden.
    Canvas hand = calibrationScreen(lamp, lamp, {});
    hand.rect(116, 180, 2, 2, kGreen);
    hand.print(100, 292, "0: 0.125, 0.125");
    hand.rect(61, 45, 7, 7, kGreen);
    hand.rect(573, 45, 7, 7, kGolden);
    EXPECT_TRUE(matches(dir / "one.png", hand));

    EXPECT_TRUE(matches(dir / "refusing.png", one)) << "the frame of the refusal";
    const Canvas refused = calibrationScreen(lamp, lamp, {c0}, true);
    EXPECT_TRUE(matches(dir / "refused.png", refused));
    EXPECT_TRUE(matches(dir / "two-pens.png",
                        calibrationScreen({kLamp, {600, 300}, {700, 300}}, lamp, {c0}, true)));
    EXPECT_TRUE(matches(dir / "two-pens-gone.png", refused)) << "two pens began a touch";
    EXPECT_TRUE(matches(dir / "two.png", calibrationScreen(lamp, lamp, {c0, c1})))
        << "accepted capture clears the message";
    EXPECT_TRUE(matches(dir / "three.png", calibrationScreen(lamp, lamp, {c0, c1, c2})));

    const std::vector<Dot> lit{kLamp, {896, 672}};
    EXPECT_TRUE(matches(dir / "restart-lit.png", calibrationScreen(lit, lit, {})));
    EXPECT_TRUE(
        matches(dir / "restart-lit-next.png", calibrationScreen(lit, lit, {toNorm({896, 672})})));
    // (900, 660) is not static (distance 16 to the pen's spot) but 0.016 from the capture.
    EXPECT_TRUE(matches(dir / "refused-again.png",
                        calibrationScreen(lamp, lit, {toNorm({896, 672})}, true)));
    EXPECT_TRUE(matches(dir / "restart.png", calibrationScreen(lamp, lamp, {})))
        << "a new pass clears the message in its first frame";

    EXPECT_TRUE(matches(dir / "remote-gone.png", calibrationScreen(lamp, lamp, {c0})));
    const Norm zeroX = toNorm({0, 300});  // (0, 0.390625): marker (100, 214)
    EXPECT_TRUE(matches(dir / "zero-x.png", calibrationScreen(lamp, lamp, {c0, zeroX})));
    EXPECT_TRUE(matches(
        dir / "extreme.png",
        calibrationScreen({kLamp, {0xffffffffu, 300}, {2147483647u, 393216600u}, {0x80000000u, 0}},
                          lamp, {c0, zeroX})));
    // By hand: the lamp at (100 + 960/8, 164 + 40/6) = (220, 170); the three pens at (99, 214),
    // (99, 264) and (100, 164) after the 16-bit cut of the corner sums; the captures at
    // (116, 180) and (100, 214).
    Canvas cut;
    cut.fill(kWhite);
    cut.print(100, 100, "Calibrating.");
    cut.print(100, 116, "Touch the yellow square with your lightpen.");
    cut.print(100, 132, "Press A at any time to calibrate again.");
    cut.print(100, 148, "Press B to return to title.");
    cut.rect(100, 164, 128, 128, kBlack);
    cut.rect(220, 170, 2, 2, kPale);
    cut.rect(99, 214, 2, 2, kCyan);
    cut.rect(99, 264, 2, 2, kCyan);
    cut.rect(100, 164, 2, 2, kCyan);
    cut.rect(116, 180, 2, 2, kGreen);
    cut.rect(100, 214, 2, 2, kGreen);
    cut.print(100, 292, "0: 0.125, 0.125");
    cut.print(100, 308, "1: 0.000, 0.391");
    cut.rect(61, 45, 7, 7, kGreen);
    cut.rect(573, 45, 7, 7, kGreen);
    cut.rect(61, 429, 7, 7, kGolden);
    cut.rect(573, 429, 7, 7, kBlack);
    EXPECT_TRUE(matches(dir / "extreme.png", cut));

    const Norm far = toNorm({0xffffffffu, 0xffffffffu});
    EXPECT_TRUE(
        matches(dir / "extreme-capture.png", calibrationScreen(lamp, lamp, {c0, zeroX, far})));
    EXPECT_TRUE(matches(dir / "fourth.png", calibrationScreen(lamp, lamp, {c0, zeroX, far})))
        << "the frame of the fourth capture shows three done";
    EXPECT_TRUE(matches(dir / "drawing.png", blankDrawing()));
}

// Touches out of the targets' order make a crossed shape: the system takes them as it takes any
// four, and standard error says which order the targets go in.
TEST(Calibration, TouchesOutOfOrderAreTakenAndWarnedOf) {
    TempDir dir;
    std::string s = "remote 0 on\nremote 1 on\n" + penOff() + "frame\npress 0 A\nframe\n";
    // Top left, top right, then bottom right where bottom left belongs, and the other way.
    for (const Dot& capture : {Dot{128, 96}, Dot{896, 96}, Dot{896, 672}, Dot{128, 672}})
        s += touch(capture);
    const RunResult r = runScript(VANTREL_EXE, dir, s + "frame\n" + screenshot(dir, "end.png"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(afterWhoPlays(r.err),
              "vantrel: the calibration's touches were out of the targets' order (the four make "
              "a crossed or folded shape), so the pen draws away from where it touches; the "
              "targets go top left, top right, bottom left, bottom right, each as it turns "
              "yellow; press A to calibrate again\n");
    EXPECT_TRUE(matches(dir / "end.png", blankDrawing()))
        << "the drawing screen opens all the same";
}

}  // namespace
}  // namespace e2e
