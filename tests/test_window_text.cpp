// What the window says besides the picture: where its lines go (the bars, or a strip over the
// picture), how they wrap and are drawn, and how long each message stays.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "video/letterbox.h"
#include "video/text_overlay.h"
#include "video/window_messages.h"

namespace vantrel {
namespace {

constexpr int kGlyphW = 9, kGlyphH = 16;

TEST(TextLayout, InTheBarsWhenTheLinesFitThereElseOverThePicturesBottomEdge) {
    const std::vector<std::string> one{"Saved vantrel-2025-01-06-101500.png"};
    std::vector<std::string> keyTable(16, "A or Enter: A on Remote #1");
    std::vector<std::string> flood(100, "line");
    flood.back() = "the newest";
    struct Case {
        const char* what;
        int w, h;
        const std::vector<std::string>* lines;
        TextArea area;
        int scale;
        bool overPicture;
    };
    const Case cases[] = {
        // 1280 x 960 holds the picture exactly: a strip at its bottom, at its scale.
        {"no bars", 1280, 960, &one, {0, 960 - 48, 1280, 48}, 2, true},
        // Full HD: bars 240 wide either side; the right one takes the text, smaller.
        {"bars at the sides",
         1920,
         1080,
         &one,
         {1680, 1080 - 2 * 16 - 8, 240, 2 * 16 + 8},
         1,
         false},
        // A bar below the picture, 120 high: the line sits at its top.
        {"a bar below", 1280, 1200, &one, {0, 1080, 1280, 48}, 2, false},
        {"a table too tall for the bar below",
         1280,
         1200,
         &keyTable,
         {0, 1080 - 528, 1280, 528},
         2,
         true},
        {"a bar too narrow for words", 1380, 960, &one, {50, 960 - 48, 1280, 48}, 2, true},
        // Too many lines even at one window pixel a glyph pixel: the newest that fit.
        {"a flood", 640, 480, &flood, {0, 480 - 29 * 16 - 8, 640, 29 * 16 + 8}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<TextOverlay> o =
            layOutText(*c.lines, c.w, c.h, letterbox(c.w, c.h), kGlyphW, kGlyphH);
        ASSERT_TRUE(o);
        EXPECT_EQ(o->area.x, c.area.x);
        EXPECT_EQ(o->area.y, c.area.y);
        EXPECT_EQ(o->area.w, c.area.w);
        EXPECT_EQ(o->area.h, c.area.h);
        EXPECT_EQ(o->scale, c.scale);
        EXPECT_EQ(o->overPicture, c.overPicture);
        // Inside the window, and in the bars only when not over the picture.
        EXPECT_GE(o->area.x, 0);
        EXPECT_LE(o->area.x + o->area.w, c.w);
        EXPECT_LE(o->area.y + o->area.h, c.h);
        if (c.lines == &flood) {
            EXPECT_EQ(o->rows.back(), "the newest");
        }
    }
    EXPECT_FALSE(layOutText({}, 1280, 960, letterbox(1280, 960), kGlyphW, kGlyphH));
}

TEST(TextLayout, LinesBreakAtSpacesAndLongWordsAreCut) {
    EXPECT_EQ(wrapText({"Saved vantrel-2025-01-06-101500.png"}, 20),
              (std::vector<std::string>{"Saved vantrel-2025-", "  01-06-101500.png"}));
    EXPECT_EQ(wrapText({"A or Enter: A on Remote #1"}, 12),
              (std::vector<std::string>{"A or Enter:", "  A on", "  Remote #1"}));
    EXPECT_EQ(wrapText({"abcdefghij"}, 4),
              (std::vector<std::string>{"abcd", "  ef", "  gh", "  ij"}));
    EXPECT_EQ(wrapText({"one two three", "four"}, 20),
              (std::vector<std::string>{"one two three", "four"}));
    EXPECT_EQ(wrapText({"a  b", ""}, 20), (std::vector<std::string>{"a b", ""}));
    // A character the font's ASCII half does not hold is one '?', however many bytes.
    EXPECT_EQ(wrapText({"caf\xc3\xa9 \xe2\x88\x92"}, 20), (std::vector<std::string>{"caf? ?"}));
}

TEST(TextLayout, GlyphsAreWhiteOnBlackAtTheirPlaces) {
    // A font of 2 x 2 glyphs: 'A' is a diagonal of ink.
    std::vector<u16> glyphs(256 * 4, 0xffff);
    glyphs[('A' - 1) * 4 + 0] = 0x0000;
    glyphs[('A' - 1) * 4 + 3] = 0x0000;
    const GlyphTable font{glyphs.data(), 2, 2, 256};
    TextOverlay o;
    o.scale = 3;
    o.rows = {" A"};
    o.area = {0, 0, 30, 30};  // 10 x 10 texture pixels: a margin of 4 round 2 x 1 cells
    const std::vector<u32> pixels = drawText(o, font);
    ASSERT_EQ(pixels.size(), 100u);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 10; x++) {
            const bool ink = (x == 6 && y == 4) || (x == 7 && y == 5);
            EXPECT_EQ(pixels[static_cast<size_t>(y * 10 + x)], ink ? 0xffffffffu : 0xff000000u)
                << x << "," << y;
        }
}

using Clock = WindowMessages::Clock;
using std::chrono::seconds;

TEST(WindowMessages, EachStaysItsSecondsOrUntilTakenBack) {
    const Clock::time_point t0{};
    WindowMessages m;
    m.show("Saved a.png", 5, t0);
    m.show("The calibration cannot draw", 0, t0);
    EXPECT_EQ(m.lines(), (std::vector<std::string>{"Saved a.png", "The calibration cannot draw"}));
    EXPECT_EQ(m.newest(), "The calibration cannot draw");

    unsigned long v = m.version();
    m.expire(t0 + seconds(4));
    EXPECT_EQ(m.version(), v) << "nothing went";
    m.expire(t0 + seconds(5));
    EXPECT_NE(m.version(), v);
    EXPECT_EQ(m.lines(), std::vector<std::string>{"The calibration cannot draw"});
    m.expire(t0 + seconds(1000));
    EXPECT_EQ(m.lines(), std::vector<std::string>{"The calibration cannot draw"});

    // An empty one takes back only those without a time.
    m.show("Saved b.png", 5, t0 + seconds(1000));
    m.show("", 0, t0 + seconds(1000));
    EXPECT_EQ(m.lines(), std::vector<std::string>{"Saved b.png"});
    v = m.version();
    m.show("", 0, t0 + seconds(1000));
    EXPECT_EQ(m.version(), v) << "nothing to take back";
}

TEST(WindowMessages, TheSameTextIsShownAnewAndTheOldestGoesFirst) {
    const Clock::time_point t0{};
    WindowMessages m;
    m.show("Already saved a.png", 5, t0);
    m.show("b", 5, t0 + seconds(1));
    m.show("Already saved a.png", 5, t0 + seconds(3));
    EXPECT_EQ(m.lines(), (std::vector<std::string>{"b", "Already saved a.png"}));
    m.expire(t0 + seconds(6));
    EXPECT_EQ(m.lines(), std::vector<std::string>{"Already saved a.png"}) << "its time began anew";

    for (const char* text : {"1", "2", "3", "4"}) m.show(text, 5, t0 + seconds(7));
    EXPECT_EQ(m.lines(), (std::vector<std::string>{"2", "3", "4"}));

    m.showKeys({"Keys:", "A: A"});
    EXPECT_EQ(m.lines(), (std::vector<std::string>{"Keys:", "A: A", "", "2", "3", "4"}));
    EXPECT_EQ(m.newest(), "4") << "the title shows messages, not keys";
    m.showKeys({});
    EXPECT_EQ(m.lines(), (std::vector<std::string>{"2", "3", "4"}));
}

}  // namespace
}  // namespace vantrel
