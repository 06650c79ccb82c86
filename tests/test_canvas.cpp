/*
 * Each test floods the canvas with one background colour, makes GRRLIB drawing calls and then
 * examines which pixels no longer hold that colour. Lines, boxes and text are compared as whole
 * pixel sets, so a missing pixel fails as surely as a stray one. That works only while the
 * background differs from the colours drawn. Two tests go further: one throws extreme and random
 * coordinates at the operations and checks the guards, and the last redirects drawing into a
 * larger picture and compares it with the canvas.
 */
#include <climits>
#include <random>

#include "canvas_fixture.h"
#include "drawing_target.h"
#include "font5.h"

namespace {

constexpr u16 kWhite = 0xffff;
constexpr u16 kBlack = 0x0000;

// Here expected lists just the pixels that land on the canvas, so a line wholly outside has an
// empty set.
struct LineCase {
    short x1, y1, x2, y2;
    Pixels expected;
};

class LineTest : public CanvasTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineTest, SetsExactlyTheStepRulePixels) {
    const LineCase& c = GetParam();
    clear(kWhite);
    GRRLIB_Line(c.x1, c.y1, c.x2, c.y2, kBlack);
    EXPECT_EQ(notColour(kWhite), c.expected);
}

// Both ends are included and x0 must not exceed x1, or the set is empty. A line drawn from row 30
// up to row 12 is therefore expected as vertical(8, 12, 30).
Pixels horizontal(int x0, int x1, int y) {
    Pixels p;
    for (int x = x0; x <= x1; x++) p.insert({x, y});
    return p;
}

Pixels vertical(int x, int y0, int y1) {
    Pixels p;
    for (int y = y0; y <= y1; y++) p.insert({x, y});
    return p;
}

// In the first two cases the exact height at x = 2 is one half. The tie stays on the row the line
// started from, giving (2, 0) rightwards and (2, 1) leftwards.
INSTANTIATE_TEST_SUITE_P(
    StepRule, LineTest,
    ::testing::Values(
        // The error sum starts at zero, so the two directions differ in the middle.
        LineCase{0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
        LineCase{4, 1, 0, 0, {{4, 1}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        LineCase{0, 0, 1, 4, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}}},
        LineCase{0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        LineCase{7, 9, 7, 9, {{7, 9}}}, LineCase{3, 3, 0, 0, {{3, 3}, {2, 2}, {1, 1}, {0, 0}}},
        LineCase{10, 5, 20, 5, horizontal(10, 20, 5)}, LineCase{8, 30, 8, 12, vertical(8, 12, 30)},
        // Clipped pixel by pixel at every edge.
        LineCase{-5, 10, 5, 10, horizontal(0, 5, 10)},
        LineCase{630, 479, 650, 479, horizontal(630, 639, 479)},
        LineCase{2, 470, 2, 490, vertical(2, 470, 479)}, LineCase{-1, -1, -1, 40, {}},
        LineCase{640, 0, 700, 0, {}}, LineCase{0, 480, 10, 480, {}}));

// TEST_F supplies no parameter, so GetParam must not be called here although the fixture is shared
// with the TEST_P above.
TEST_F(LineTest, VeryLongLinesStillEndAtTheirEndPoint) {
    // With the error sum in 16 bits this line would drift and miss (639, 479).
    clear(kWhite);
    // The line spans 20639 columns and 15479 rows. Twice the column span, 41278, is already more
    // than a signed 16-bit value holds.
    GRRLIB_Line(-20000, -15000, 639, 479, kBlack);
    EXPECT_EQ(at(639, 479), kBlack);
    clear(kWhite);
    // The far end, (20639, 15479), still fits a short, and the corner pixel is now the first one
    // drawn.
    GRRLIB_Line(639, 479, 639 + 20000, 479 + 15000, kBlack);
    EXPECT_EQ(at(639, 479), kBlack);
}

using RectangleTest = CanvasTest;

// Takes two inclusive corners, not a corner and a size. An extent of n from x0 therefore ends at
// x0 + n and covers n + 1 columns.
Pixels box(int x0, int y0, int x1, int y1) {
    Pixels p;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) p.insert({x, y});
    return p;
}

TEST_F(RectangleTest, FilledCoversBothEndsOfEachExtentVerticalFirst) {
    struct Case {
        int x, y, hight, widht;
        Pixels expected;
    };
    // The vertical extent comes before the horizontal one. The signs are not treated alike: a
    // negative vertical extent draws nothing, while a horizontal -3 from column 50 covers 47 to
    // 50.
    const Case cases[] = {
        {10, 20, 2, 3, box(10, 20, 13, 22)},  // 3 rows of 4 columns
        {100, 100, 128, 128, box(100, 100, 228, 228)},
        {5, 6, 0, 0, {{5, 6}}},
        {5, 6, -1, 4, {}},
        {50, 60, 1, -3, box(47, 60, 50, 61)},  // a negative horizontal extent runs leftwards
        {-3, -2, 4, 4, box(0, 0, 1, 2)},
        {636, 477, 10, 10, box(636, 477, 639, 479)},
    };
    for (const Case& c : cases) {
        clear(kWhite);
        GRRLIB_DrawRectangle(c.x, c.y, c.hight, c.widht, kBlack, 1);
        EXPECT_EQ(notColour(kWhite), c.expected)
            << c.x << "," << c.y << " " << c.hight << "x" << c.widht;
    }
    // Counts the pixels without box(), so a mistake in that helper cannot hide one in the drawing:
    // 3 rows of 4 columns are 12.
    clear(kWhite);
    GRRLIB_DrawRectangle(10, 20, 2, 3, kBlack, 1);
    EXPECT_EQ(notColour(kWhite).size(), 12u);
}

TEST_F(RectangleTest, OutlineIsTheFilledBoxEdges) {
    clear(kWhite);
    GRRLIB_DrawRectangle(15, 420, 30, 20, kBlack, 0);
    // The vertical extent 30 puts the bottom at row 450 and the horizontal 20 puts the right side
    // at column 35. Corners shared by two sides are held once in the merged set.
    Pixels expected = horizontal(15, 35, 420);
    expected.merge(horizontal(15, 35, 450));
    expected.merge(vertical(15, 420, 450));
    expected.merge(vertical(35, 420, 450));
    EXPECT_EQ(notColour(kWhite), expected);
}

using PrintTest = CanvasTest;

TEST_F(PrintTest, AbWritesEveryPixelOfItsTwoCells) {
    // This background is neither ink nor paper, so a paper pixel left undrawn shows up too.
    clear(0x1234);
    GRRLIB_Print(0, 0, 9, 16, "Ab", font5, kBlack, kWhite);
    EXPECT_EQ(notColour(0x1234), box(0, 0, 17, 15));
    for (int cell = 0; cell < 2; cell++) {
        const int code = cell == 0 ? 'A' : 'b';
        for (int r = 0; r < 16; r++)
            for (int k = 0; k < 9; k++) {
                // Glyphs start at code 1 and take 9 * 16 = 144 entries each, row by row. 'A' is
                // code 65, so its cell begins at entry 64 * 144 = 9216.
                const u16 entry = font5[(code - 1) * 144 + r * 9 + k];
                EXPECT_EQ(at(cell * 9 + k, r), entry == 0xffff ? kWhite : kBlack);
            }
    }
    // Both cells really carry ink and paper.
    size_t ink = 0;
    // The two cells hold 288 pixels. The bounds reject a font that is nearly all paper or nearly
    // all ink, which the entry-by-entry comparison would accept.
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 18; x++) ink += at(x, y) == kBlack;
    EXPECT_GT(ink, 20u);
    EXPECT_LT(ink, 200u);
}

TEST_F(PrintTest, ColoursUseOnlyTheLowSixteenBits) {
    clear(0x1234);
    // The character must be read as unsigned code 219; as a negative char it would index before
    // the table.
    GRRLIB_Print(0, 0, 9, 16, "\xdb", font5, 0x70fff, 0x3ffff);  // a full block: all ink
    EXPECT_EQ(at(0, 0), 0x0fff);
    GRRLIB_Print(0, 20, 9, 16, " ", font5, 0x70fff, 0x3ffff);  // all paper
    EXPECT_EQ(at(0, 20), 0xffff);
}

TEST_F(PrintTest, DegenerateInputDrawsNothing) {
    clear(0x1234);
    GRRLIB_Print(10, 10, 9, 16, "", font5, kBlack, kWhite);
    GRRLIB_Print(10, 10, 0, 16, "abc", font5, kBlack, kWhite);
    GRRLIB_Print(10, 10, 9, -1, "abc", font5, kBlack, kWhite);
    EXPECT_TRUE(notColour(0x1234).empty());
}

TEST_F(PrintTest, ClipsAtTheEdgesAndNeverWraps) {
    clear(0x1234);
    // 'A' fills columns 630 to 638 and 'B' has just column 639 left. The newline takes a cell of
    // its own further right, so nothing appears on a lower row or at the left edge.
    GRRLIB_Print(630, 470, 9, 16, "ABCDEFGH\nXYZ", font5, kBlack, kWhite);
    EXPECT_EQ(notColour(0x1234), box(630, 470, 639, 479));
    clear(0x1234);
    // The cell spans columns -5 to 3 and rows -3 to 12, which leaves 4 columns and 13 rows.
    GRRLIB_Print(-5, -3, 9, 16, "A", font5, kBlack, kWhite);
    EXPECT_EQ(notColour(0x1234), box(0, 0, 3, 12));
}

TEST_F(PrintTest, EveryCodeIsDrawnAndControlCodesHaveNoMeaning) {
    // Code 10 draws glyph 9, like any other code.
    clear(0x1234);
    GRRLIB_Print(0, 0, 9, 16, "\n", font5, kBlack, kWhite);
    for (int r = 0; r < 16; r++)
        for (int k = 0; k < 9; k++)
            EXPECT_EQ(at(k, r), font5[9 * 144 + r * 9 + k] == 0xffff ? kWhite : kBlack);
    EXPECT_EQ(notColour(0x1234), box(0, 0, 8, 15));
}

TEST_F(CanvasTest, FillScreenSetsEveryWord) {
    clear(0x1234);
    GRRLIB_FillScreen(0xf00f);
    EXPECT_TRUE(notColour(0xf00f).empty());
}

TEST_F(CanvasTest, NoInputWritesOutsideTheCanvas) {
    // Extreme and random coordinates through every operation; the fixture's guard zones and
    // the sanitizer build catch any stray write.
    const int extremes[] = {INT_MIN, INT_MIN + 1, -70000, -65536, -32769, -32768,
                            -1,      0,           1,      479,    480,    639,
                            640,     32767,       32768,  65535,  65536,  INT_MAX};
    clear(kWhite);
    for (int a : extremes)
        for (int b : extremes) {
            GRRLIB_PutPixel(a, b, kBlack);
            // The casts keep the low 16 bits, so 65535 becomes -1 and 65536 becomes 0: far values
            // also land on or beside the canvas.
            GRRLIB_Line(static_cast<short>(a), static_cast<short>(b), static_cast<short>(b),
                        static_cast<short>(a), kBlack);
            // With INT_MAX as a coordinate, the far side at x + 3 or y + 3 no longer fits an int.
            GRRLIB_DrawRectangle(a, b, 3, 3, kBlack, 1);
            GRRLIB_DrawRectangle(a, b, 3, 3, kBlack, 0);
            // The remainder keeps the row count below 70000, so INT_MAX becomes 23647 rows.
            // Negative heights go through unchanged.
            GRRLIB_DrawRectangle(5, 5, a < 0 ? a : a % 70000, b % 70000, kBlack, 1);
            GRRLIB_Print(a, b, 9, 16, "Hello", font5, kBlack, kWhite);
        }
    std::mt19937 rng(1234);
    // The range is wider than a short, so some line ends wrap: 40000 becomes -25536.
    std::uniform_int_distribution<int> coord(-40000, 40000);
    for (int i = 0; i < 2000; i++) {
        GRRLIB_Line(static_cast<short>(coord(rng)), static_cast<short>(coord(rng)),
                    static_cast<short>(coord(rng)), static_cast<short>(coord(rng)), kBlack);
        GRRLIB_DrawRectangle(coord(rng), coord(rng), coord(rng) % 50, coord(rng) % 50, kBlack,
                             i % 2);
    }
    EXPECT_TRUE(guardsIntact());
}

// A picture of another size is drawn by the same rules, clipped at its own edges, and leaves
// the canvas alone; afterwards the operations draw into the canvas again.
TEST_F(CanvasTest, APictureOfAnotherSizeIsDrawnByTheSameRulesToItsOwnEdges) {
    // Both sides exceed the canvas's, so a row length or limit still fixed at 640 or 480 would
    // show.
    constexpr int kW = 1000, kH = 700;
    constexpr size_t kPad = 4096;
    std::vector<u16> memory(kPad + kW * kH + kPad, kGuard);
    u16* picture = memory.data() + kPad;
    // The same calls run on both targets, so the picture's top left 640 by 480 pixels must equal
    // the canvas.
    const auto draw = [] {
        GRRLIB_FillScreen(kWhite);
        GRRLIB_Line(3, 7, 300, 90, kBlack);
        GRRLIB_Line(600, 10, 1200, 10, kBlack);  // past the canvas's edge and the picture's
        GRRLIB_Line(20, 400, 20, 800, kBlack);
        // Covers columns 630 to 660 and rows 470 to 490, straddling the canvas's bottom right
        // corner.
        GRRLIB_DrawRectangle(630, 470, 20, 30, 0xf800, 1);
        GRRLIB_DrawRectangle(980, 690, 30, 30, 0x07e0, 1);
        GRRLIB_Print(600, 100, 9, 16, "Across the edge", font5, kBlack, kWhite);
        GRRLIB_Print(990, 300, 9, 16, "AB", font5, kBlack, kWhite);
    };
    clear(0x1234);
    drawInto(picture, kW, kH);
    draw();
    drawIntoCanvas();
    // This has to come before the second draw(), which overwrites the background on the canvas.
    EXPECT_TRUE(notColour(0x1234).empty()) << "the canvas is untouched";
    draw();  // the same on the canvas
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++) ASSERT_EQ(picture[y * kW + x], at(x, y)) << x << "," << y;
    EXPECT_EQ(picture[10 * kW + 999], kBlack) << "the line reaches the picture's edge";
    // The 15 cells end at column 734, so 95 columns of 16 rows lie beyond the canvas's width.
    int ink = 0;  // of the text's cells past the canvas's edge
    for (int y = 100; y < 116; y++)
        for (int x = 640; x < 600 + 15 * 9; x++) ink += picture[y * kW + x] == kBlack;
    EXPECT_GT(ink, 100) << "text past the canvas's edge goes on";
    EXPECT_EQ(picture[699 * kW + 20], kBlack);
    EXPECT_EQ(picture[699 * kW + 999], 0x07e0);
    EXPECT_EQ(picture[480 * kW + 640], 0xf800);
    // Each pad is longer than four picture rows, so a write a few rows too high or too low still
    // lands in checked memory.
    for (size_t i = 0; i < kPad; i++) {
        ASSERT_EQ(memory[i], kGuard) << "before the picture, " << kPad - i;
        ASSERT_EQ(memory[kPad + kW * kH + i], kGuard) << "after the picture, " << i;
    }
    EXPECT_TRUE(guardsIntact());
}

}  // namespace
