// The drawing screen: each tool's marks, taps on the four arrows with wrap-around, strokes
// between boxes, clipping at the edges, and samples the warp cannot place.
#include <cmath>

#include "harness.h"

namespace e2e {
namespace {

// Where the harness's calibration puts a camera point on the screen, in pixels: a scale of
// 16/15 about the centre in normalized coordinates, so (x, y) -> (64 + (x - 128) * 2/3,
// 48 + (y - 96) * 2/3). Pen positions made by cameraFor land 1/3 or 2/3 of a pixel past a
// whole pixel, far beyond the warp's single-precision error, so no truncation is in doubt.
struct Screen {
    double u, v;
};
Screen screenOf(const Dot& d) {
    return {64 + (d.x - 128.0) * 2 / 3, 48 + (d.y - 96.0) * 2 / 3};
}

struct TapBox {
    double x0, y0, x1, y1;
    bool holds(const Screen& p) const { return p.u >= x0 && p.u <= x1 && p.v >= y0 && p.v <= y1; }
};
const TapBox kColourDown{15, 420, 35, 450}, kColourUp{65, 420, 85, 450};
const TapBox kToolDown{95, 420, 115, 450}, kToolUp{145, 420, 165, 450};

bool fits16(double v) {
    return std::isfinite(v) && std::trunc(v) >= -32768 && std::trunc(v) <= 32767;
}

// Writes the script of a drawing session and, beside it, the canvas and settings it should
// lead to. Every sample is one frame with the pen lit; the pen goes dark after each stroke.
class Session {
   public:
    explicit Session(const TempDir& dir) : dir_(dir) {
        script = calibrateScript();
        paper.fill(kWhite);
    }

    void stroke(const std::vector<Dot>& samples) {
        for (const Dot& d : samples) script += penAt(d) + "frame\n";
        script += penOff() + "frame\n";
        for (size_t i = 1; i < samples.size(); i++)
            mark(screenOf(samples[i - 1]), screenOf(samples[i]));
        if (samples.size() >= 2)
            tap(screenOf(samples.front()), screenOf(samples[samples.size() - 2]));
    }
    void strokePx(const std::vector<std::pair<int, int>>& pixels) {
        std::vector<Dot> samples;
        for (const auto& [x, y] : pixels) samples.push_back(cameraFor(x, y));
        stroke(samples);
    }
    // A tap of two samples inside a box.
    void tapOn(const TapBox& b) {
        const int x = static_cast<int>(b.x0) + 5, y = static_cast<int>(b.y0) + 8;
        strokePx({{x, y}, {x + 6, y + 10}});
    }
    void shot(const std::string& name) {
        script += screenshot(dir_, name);
        expected.emplace_back(name, withControlBar(paper, colour, tool));
    }

    std::string script;
    Canvas paper;
    int colour = 0, tool = 0;
    std::vector<std::pair<std::string, Canvas>> expected;

   private:
    void mark(const Screen& a, const Screen& b) {
        const uint16_t c = kPalette[colour];
        if (tool == 0 && fits16(a.u) && fits16(a.v) && fits16(b.u) && fits16(b.v))
            paper.line(static_cast<int>(std::trunc(a.u)), static_cast<int>(std::trunc(a.v)),
                       static_cast<int>(std::trunc(b.u)), static_cast<int>(std::trunc(b.v)), c);
        const int half = tool == 1 ? 5 : 10;
        if (tool != 0 && fits16(a.u - half) && fits16(a.v - half))
            paper.rect(static_cast<int>(std::trunc(a.u - half)),
                       static_cast<int>(std::trunc(a.v - half)), 2 * half, 2 * half, c);
    }
    void tap(const Screen& start, const Screen& end) {
        const auto in = [&](const TapBox& b) { return b.holds(start) && b.holds(end); };
        if (in(kColourDown))
            colour = colour == 0 ? 11 : colour - 1;
        else if (in(kColourUp))
            colour = colour == 11 ? 0 : colour + 1;
        else if (in(kToolDown))
            tool = tool == 0 ? 2 : tool - 1;
        else if (in(kToolUp))
            tool = tool == 2 ? 0 : tool + 1;
    }

    const TempDir& dir_;
};

TEST(Drawing, ToolsColoursAndTaps) {
    TempDir dir;
    Session s(dir);
    s.shot("entered.png");
    // Tool 0, black: three segments joining four samples.
    s.strokePx({{100, 100}, {200, 130}, {210, 250}, {120, 240}});
    s.shot("lines.png");
    // A one-frame flash, even on an arrow, draws nothing and changes nothing.
    s.strokePx({{75, 435}});
    s.strokePx({{300, 300}});
    s.shot("flash.png");
    // Colour up to red; tool up to the small square; a stroke stamps its first two samples.
    s.tapOn(kColourUp);
    s.tapOn(kToolUp);
    s.strokePx({{300, 100}, {340, 110}, {380, 120}});
    s.shot("red-squares.png");
    ASSERT_EQ(s.colour, 1);
    ASSERT_EQ(s.tool, 1);
    // The big square, then up again wraps to the line, and down wraps back to the big square.
    s.tapOn(kToolUp);
    s.strokePx({{300, 300}, {330, 310}, {360, 330}});
    s.tapOn(kToolUp);
    s.shot("tool-wrapped-up.png");
    s.tapOn(kToolDown);
    s.shot("tool-wrapped-down.png");
    ASSERT_EQ(s.tool, 2);
    // Colour down twice wraps from black to white; white paints the background back.
    s.tapOn(kColourDown);
    s.tapOn(kColourDown);
    s.shot("white.png");
    ASSERT_EQ(s.colour, 11);
    s.strokePx({{300, 100}, {340, 110}});
    s.shot("erased.png");
    s.tapOn(kColourUp);  // wraps to black
    s.tapOn(kToolUp);    // wraps to the line
    ASSERT_EQ(s.colour, 0);
    ASSERT_EQ(s.tool, 0);
    // From one box to another is no tap; over the boxes no trace stays, in the gap it does.
    s.strokePx({{75, 435}, {25, 435}, {25, 436}});
    s.strokePx({{75, 430}, {105, 430}, {106, 431}});
    s.shot("between-boxes.png");
    // The tap is judged on the first and second-to-last samples.
    s.strokePx({{70, 430}, {75, 435}, {300, 400}});
    s.shot("second-to-last-in.png");
    ASSERT_EQ(s.colour, 1);
    s.strokePx({{70, 430}, {300, 380}, {75, 435}});
    s.shot("second-to-last-out.png");
    ASSERT_EQ(s.colour, 1);
    // Clipped at the edges: a line to camera x 1024 (screen 661.3); a small square at
    // (2.67, 2.67), whose corner -2.33 truncates toward zero to -2: columns and rows 0-8.
    s.stroke({cameraFor(600, 200), Dot{1024, cameraFor(600, 200).y}});
    s.tapOn(kToolUp);
    s.strokePx({{2, 2}, {50, 50}});
    s.shot("clipped.png");
    s.tapOn(kToolDown);
    // Samples too far out for 16-bit pixels draw nothing, alone or next to good ones; ones
    // just outside the camera land off the canvas.
    s.stroke({{0xffffffffu, 0xffffffffu}, {2147483647u, 2147483647u}, {0x80000000u, 0x80000000u}});
    s.stroke({cameraFor(200, 400), {0xffffffffu, 500}, cameraFor(250, 400)});
    s.stroke({{1024, 768}, {1030, 770}});
    s.shot("far-out.png");
    s.script += "press 0 A\nframe 2\n" + screenshot(dir, "title.png");

    const RunResult r = runScript(VANTREL_EXE, dir, s.script);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto& [name, canvas] : s.expected) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(matches(dir / name, canvas));
    }
    EXPECT_TRUE(matches(dir / "title.png", titleScreen(false, 1, 0, true), {kCreditBlock}));

    // A few of the marks by hand, in case the model above shares a mistake with the program.
    const Picture lines = readPng(dir / "lines.png");
    ASSERT_TRUE(lines.ok());
    EXPECT_EQ(lines.at(100, 100), widen(kBlack));  // first sample (100.67, 100.67)
    EXPECT_EQ(lines.at(120, 240), widen(kBlack));  // last sample
    EXPECT_EQ(lines.at(99, 100), widen(kWhite));
    const Picture red = readPng(dir / "red-squares.png");
    ASSERT_TRUE(red.ok());
    for (const auto& [x, y] :
         std::vector<std::pair<int, int>>{{295, 95}, {305, 105}, {335, 105}, {345, 115}})
        EXPECT_EQ(red.at(x, y), widen(0xf000)) << x << ", " << y;
    EXPECT_EQ(red.at(380, 120), widen(kWhite)) << "the last sample is never stamped";
    EXPECT_EQ(red.at(294, 95), widen(kWhite));
    EXPECT_EQ(red.at(50, 435), widen(0xf000)) << "swatch";
    const Picture clipped = readPng(dir / "clipped.png");
    ASSERT_TRUE(clipped.ok());
    EXPECT_EQ(clipped.at(639, 200), widen(0xf000));
    EXPECT_EQ(clipped.at(0, 0), widen(0xf000));
    EXPECT_EQ(clipped.at(8, 8), widen(0xf000));
    EXPECT_EQ(clipped.at(9, 9), widen(kWhite)) << "the corner must truncate toward zero";
    const Picture gap = readPng(dir / "between-boxes.png");
    ASSERT_TRUE(gap.ok());
    for (int x = 86; x <= 94; x++) EXPECT_EQ(gap.at(x, 430), widen(kBlack)) << x;
}

// Calibrations whose warp cannot be computed: every sample is NaN, nothing is drawn and no
// tap counts.
TEST(Drawing, WarpOfNaNDrawsNothing) {
    TempDir dir;
    std::string s = "remote 0 on\nremote 1 on\n" + penOff() + "frame\npress 0 A\nframe\n";
    // Captures A, B, A, B: each far from the last, but p1, p2, p3 on one line with p0 on it
    // too, so the square-to-quad denominators and numerators are all 0.
    for (const Dot& d : {Dot{128, 96}, Dot{896, 672}, Dot{128, 96}, Dot{896, 672}})
        s += penAt(d) + "frame\n" + penOff() + "frame\n";
    s += "frame\n" + screenshot(dir, "entered.png");
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
             {200, 200}, {300, 250}, {70, 430}, {75, 435}, {150, 430}, {155, 440}})
        s += penAtPixel(x, y) + "frame\n";
    s += penOff() + "frame\n";
    s += "dots 1 -1,-1\nframe\ndots 1 2147483647,-2147483648\nframe\ndots 1 0,300\nframe\n"
         "dots 1 512,384\nframe\ndots 1 1,1\nframe\n" +
         penOff() + "frame\n" + screenshot(dir, "drawn.png");
    const RunResult r = runScript(VANTREL_EXE, dir, s);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(matches(dir / "entered.png", blankDrawing()));
    EXPECT_TRUE(matches(dir / "drawn.png", blankDrawing()));
}

// Extreme dot values in every mode, ending with drawing after a calibration whose warp is
// infinite (p1, p2, p3 on one line, p0 off it). The screens that show the dots must show
// them where the 16-bit cut puts them; nothing may crash or write outside the canvas.
TEST(Drawing, ExtremeDotsInEveryModeAndInfiniteWarp) {
    TempDir dir;
    const std::string e3 = "-2147483648,2147483647 -1,-1 2147483647,-2147483648";
    const std::vector<Dot> lamps3{
        {0x80000000u, 0x7fffffffu}, {0xffffffffu, 0xffffffffu}, {0x7fffffffu, 0x80000000u}};
    std::vector<Dot> lamps4 = lamps3;
    lamps4.push_back({1024, 768});
    const std::vector<Dot> odd{
        {0xfffffffeu, 0xfffffffdu}, {0x80000001u, 5}, {6, 0x80000001u}, {1030, 770}};
    std::string s =
        "remote 0 on\nremote 1 on\n"
        "dots 0 -1,0 0,-1 1023,768 1024,767\n"
        "dots 1 " +
        e3 +
        " 1024,768\n"
        "frame 2\n" +
        screenshot(dir, "title.png") + "press 0 B\nframe 2\n" + screenshot(dir, "test.png") +
        "dots 1 -2,-3 -2147483647,5 6,-2147483647 1030,770\nframe\n" +
        screenshot(dir, "test-odd.png") +
        "press 0 PLUS\nframe\npress 0 MINUS\nframe\n"
        "dots 1 " +
        e3 + "\npress 0 A\nframe 2\npress 0 A\nframe 2\n" + screenshot(dir, "calibration.png");
    for (const char* p : {"100,600", "100,100", "500,100", "900,100"})
        s += "dots 1 " + e3 + " " + p + "\nframe\ndots 1 " + e3 + "\nframe\n";
    s += "frame\n";
    for (const char* p : {"512,384", "100,600", "-1,0", "0,-1", "1024,768", "2147483647,2147483647",
                          "-2147483648,1", "300,200", "301,201", "0,0", "5,5"})
        s += "dots 1 " + e3 + " " + p + "\nframe\n";
    s += "dots 1 " + e3 + "\nframe\n" + screenshot(dir, "drawing.png") + "press 0 A\nframe 2\n" +
         screenshot(dir, "back.png");
    const RunResult r = runScript(VANTREL_EXE, dir, s);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(matches(dir / "title.png", titleScreen(false, 1, 0, true), {kCreditBlock}));
    EXPECT_TRUE(matches(dir / "test.png", testScreen(1, lamps4, lamps4)));
    EXPECT_TRUE(matches(dir / "test-odd.png", testScreen(1, odd, lamps4)));
    EXPECT_TRUE(matches(dir / "calibration.png", calibrationScreen(lamps3, lamps3, {})));
    // Whatever the warp made of the samples, the control bar is drawn over them last.
    const Canvas bar = blankDrawing();
    EXPECT_TRUE(matchesIn(dir / "drawing.png", bar, {15, 420, 165, 450}));
    EXPECT_TRUE(matches(dir / "back.png", titleScreen(false, 1, 0, true), {kCreditBlock}));
}

}  // namespace
}  // namespace e2e
