/*
 * Checks the table font5, 256 glyphs of 16 rows by 9 columns one after another, by looking at
 * single entries. ink() turns a character code, a row and a column into an index and says whether
 * the entry there is ink; extent() scans a glyph through it and gives the box around its ink. The
 * tests hold these boxes and chosen rows and columns to fixed limits, and the last one compares
 * whole glyphs with each other.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "font5.h"

namespace {

constexpr u16 kInk = 0x0000;
constexpr u16 kPaper = 0xffff;

// Entry (row, column) of the glyph that character code `code` prints; code 256 names the
// last glyph, which no code reaches.
bool ink(int code, int row, int col) {
    // Code c has glyph c - 1, so code 65, row 2, column 3 is entry 64 * 144 + 18 + 3 = 9237. Codes
    // run from 1 to 256; 0 would index before the table.
    return font5[(code - 1) * 144 + row * 9 + col] == kInk;
}

struct Extent {
    // The starting values lie outside the 16 rows and 9 columns, so the first ink replaces all
    // four; a glyph without ink keeps bottom at -1.
    int top = 99, bottom = -1, left = 99, right = -1;
    bool blank() const { return bottom < 0; }
};

Extent extent(int code) {
    Extent e;
    for (int r = 0; r < 16; r++)
        for (int c = 0; c < 9; c++)
            if (ink(code, r, c)) {
                e.top = std::min(e.top, r);
                e.bottom = std::max(e.bottom, r);
                e.left = std::min(e.left, c);
                e.right = std::max(e.right, c);
            }
    return e;
}

TEST(Font, TableShape) {
    EXPECT_EQ(sizeof font5 / sizeof font5[0], 36864u);
    EXPECT_EQ(font5_char_width, 9);
    EXPECT_EQ(font5_char_high, 16);
    // ink() takes whatever is not ink for paper, so no third value may be in the table.
    for (u16 entry : font5) ASSERT_TRUE(entry == kInk || entry == kPaper) << entry;
}

TEST(Font, GlyphGIsCodeGPlusOne) {
    // Blank, full and half blocks land exactly where their codes say.
    EXPECT_TRUE(extent(32).blank());
    EXPECT_TRUE(extent(255).blank());
    for (int code : {219, 256})
        for (int r = 0; r < 16; r++)
            for (int c = 0; c < 9; c++)
                EXPECT_TRUE(ink(code, r, c)) << code << " " << r << "," << c;
    for (int c = 0; c < 9; c++) {
        EXPECT_FALSE(ink(220, 7, c));  // lower half block
        EXPECT_TRUE(ink(220, 8, c));
        EXPECT_TRUE(ink(223, 7, c));  // upper half block
        EXPECT_FALSE(ink(223, 8, c));
    }
}

TEST(Font, CapitalsAndDigitsStandInRowsTwoToElevenColumnsZeroToSix) {
    for (int code = 0x20; code <= 0x7e; code++) {
        if (!std::isupper(code) && !std::isdigit(code)) continue;
        const Extent e = extent(code);
        ASSERT_FALSE(e.blank()) << char(code);
        EXPECT_GE(e.top, 2) << char(code);
        EXPECT_LE(e.bottom, code == 'Q' ? 13 : 11) << char(code);
        EXPECT_GE(e.left, 0) << char(code);
        EXPECT_LE(e.right, 6) << char(code);
    }
    EXPECT_GT(extent('Q').bottom, 11);  // the tail
}

TEST(Font, LowerCaseMetrics) {
    for (char ch : std::string("acegmnopqrsuvwxyz")) EXPECT_EQ(extent(ch).top, 5) << ch;
    for (char ch : std::string("gjpqy")) EXPECT_EQ(extent(ch).bottom, 14) << ch;
    for (char ch : std::string("bdhkl")) EXPECT_LT(extent(ch).top, 5) << ch;
}

TEST(Font, AsciiStaysOffRowFifteenAndTheLastColumns) {
    for (int code = 0x20; code <= 0x7e; code++) {
        const Extent e = extent(code);
        if (e.blank()) continue;
        EXPECT_LT(e.bottom, 15) << char(code);
        EXPECT_LT(e.right, 8) << char(code);
        if (code == '*' || code == '_')
            EXPECT_EQ(e.right, 7) << char(code);
        else
            EXPECT_LE(e.right, 6) << char(code);
    }
}

TEST(Font, NinthColumnRepeatsTheEighthOnlyInLineDrawingCodes) {
    // Stops at 255: glyph 256 is a full block, inked to its ninth column outside the line drawing
    // range.
    for (int code = 1; code <= 255; code++)
        for (int r = 0; r < 16; r++) {
            if (code >= 0xc0 && code <= 0xdf)
                EXPECT_EQ(ink(code, r, 8), ink(code, r, 7)) << std::hex << code << " row " << r;
            else
                EXPECT_FALSE(ink(code, r, 8)) << std::hex << code << " row " << r;
        }
}

TEST(Font, PrintableGlyphsAreDistinctAndInked) {
    // Catches a glyph left blank or copied from its neighbour.
    std::set<std::vector<bool>> shapes;
    // The range leaves out 32 and 255, which are blank, and 256, which repeats the full block of
    // 219.
    for (int code = 0x21; code <= 0xfe; code++) {
        std::vector<bool> shape;
        for (int i = 0; i < 144; i++) shape.push_back(font5[(code - 1) * 144 + i] == kInk);
        EXPECT_FALSE(extent(code).blank()) << std::hex << code;
        EXPECT_TRUE(shapes.insert(shape).second)
            << "code " << std::hex << code << " repeats a glyph";
    }
}

}  // namespace
