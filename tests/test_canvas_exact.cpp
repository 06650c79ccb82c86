// The drawing operations against a plain model of their rules, written pixel by pixel:
// thousands of random and extreme calls, each made on the real canvas (with guard zones of
// noise either side) and on the model's, and the two compared word for word after each.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "font5.h"
#include "grrlib.h"
#include "line_model.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr size_t kWords = kWidth * kHeight;
constexpr size_t kGuardWords = 1 << 16;

// ---- The model ----

// The model's memory mirrors the real one: guard zones either side of the canvas, which the
// model never writes.
struct Model {
    std::vector<u16> memory = std::vector<u16>(kGuardWords * 2 + kWords);
    u16* canvas() { return memory.data() + kGuardWords; }

    // Only pixels with 0 <= x < 640 and 0 <= y < 480 exist; everything else is dropped.
    void put(long long x, long long y, u16 color) {
        if (static_cast<unsigned long long>(x) < kWidth &&
            static_cast<unsigned long long>(y) < kHeight)
            canvas()[y * kWidth + x] = color;
    }

    void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, u16 color) {
        line_model::line(x1, y1, x2, y2, [&](int16_t x, int16_t y) { put(x, y, color); });
    }

    static int16_t cut(long long v) { return line_model::wrap16(v); }

    void rectangle(int x, int y, int hight, int widht, u16 color, bool filled) {
        const long long left = x, top = y, right = left + widht, bottom = top + hight;
        if (!filled) {
            line(cut(left), cut(top), cut(right), cut(top), color);
            line(cut(left), cut(top), cut(left), cut(bottom), color);
            line(cut(left), cut(bottom), cut(right), cut(bottom), color);
            line(cut(right), cut(top), cut(right), cut(bottom), color);
            return;
        }
        // Row i is the line at row cut(top + i). The one liberty taken: past 65536 rows the
        // rows come round again, the same lines in the same colour, so they are not redrawn.
        for (long long i = 0; i <= hight && i < 65536; i++) {
            const int16_t row = cut(top + i);
            if (row < 0 || row >= kHeight) continue;  // none of its pixels exists
            line(cut(left), row, cut(right), row, color);
        }
    }

    // Opaque cells, each row by row from the top: entry 0xffff is paper, any other ink. The
    // loops skip the rows and columns wholly above, below or beside the canvas, whose
    // pixels would all be dropped, since a cell may be billions of pixels wide. The largest
    // entry index read goes to `reads`, so that a case can give a table big enough.
    void print(int x, int y, int xsize, int ysize, const std::string& text, const u16* tdata,
               int fg, int bg, long long* reads = nullptr) {
        if (xsize <= 0 || ysize <= 0) return;
        for (size_t i = 0; i < text.size(); i++) {
            const long long code = static_cast<unsigned char>(text[i]);
            const long long cellX = x + static_cast<long long>(i) * xsize;
            for (long long r = std::max(0LL, -1LL * y); r < ysize && y + r < kHeight; r++)
                for (long long k = std::max(0LL, -cellX); k < xsize && cellX + k < kWidth; k++) {
                    const long long entry = (code - 1) * xsize * ysize + r * xsize + k;
                    if (reads != nullptr) {
                        *reads = std::max(*reads, entry);
                        continue;
                    }
                    put(cellX + k, y + r, static_cast<u16>(tdata[entry] == 0xffff ? bg : fg));
                }
        }
    }
};

// ---- Inputs ----

class Inputs {
   public:
    explicit Inputs(uint32_t seed) : rng_(seed) {}

    long long between(long long low, long long high) {
        return std::uniform_int_distribution<long long>(low, high)(rng_);
    }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    template <typename T>
    T oneOf(const std::vector<T>& values) {
        return values[static_cast<size_t>(between(0, static_cast<long long>(values.size()) - 1))];
    }

    // Near the canvas and its edges, at the ends of the 16-bit range, or anywhere in it.
    int16_t coordinate16() {
        static const std::vector<int> edges = {SHRT_MIN, SHRT_MIN + 1, -32000,  -1000, -1,  0,
                                               1,        479,          480,     639,   640, 1000,
                                               32000,    SHRT_MAX - 1, SHRT_MAX};
        const long long pick = between(0, 9);
        if (pick < 5) return static_cast<int16_t>(between(-40, 700));
        if (pick < 7) return static_cast<int16_t>(oneOf(edges) + between(-2, 2));
        return static_cast<int16_t>(between(SHRT_MIN, SHRT_MAX));
    }

    // The same for a full int, with values that land near the canvas once cut to 16 bits.
    int coordinate() {
        static const std::vector<long long> edges = {
            INT_MIN, INT_MIN + 1, -65536, -32769, -32768, -1,    0,           479,    480,
            639,     640,         32767,  32768,  65535,  65536, INT_MAX - 1, INT_MAX};
        const long long pick = between(0, 9);
        long long v;
        if (pick < 4)
            v = between(-40, 700);
        else if (pick < 6)
            v = oneOf(edges) + between(-2, 2);
        else if (pick < 8)
            v = between(-32768, 32767) * 65536 + between(-40, 700);
        else
            v = between(INT_MIN, INT_MAX);
        return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
    }

    // Any extent, the ends of the ranges included, or a short one; the model draws every
    // row's whole line, so a rectangle gets at most one long side.
    int extent(bool anyLength) {
        static const std::vector<long long> edges = {
            INT_MIN, -65536, -2,    -1,    0,      1,      32767,       32768,
            65534,   65535,  65536, 65537, 131071, 131072, INT_MAX - 1, INT_MAX};
        if (!anyLength) return static_cast<int>(between(-3, 24));
        const long long pick = between(0, 9);
        long long v;
        if (pick < 4)
            v = between(-3, 40);
        else if (pick < 6)
            v = between(-700, 700);
        else if (pick < 9)
            v = oneOf(edges) + between(-1, 1);
        else
            v = between(INT_MIN, INT_MAX);
        return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
    }

    u16 colour() { return static_cast<u16>(between(0, 0xffff)); }
    int colourWord() { return static_cast<int>(between(INT_MIN, INT_MAX)); }

    std::string text() {
        std::string s(static_cast<size_t>(between(0, 40)), ' ');
        for (char& c : s) c = static_cast<char>(between(1, 255));
        return s;
    }

    void noise(u16* words, size_t count) {
        for (size_t i = 0; i < count; i++) words[i] = colour();
    }

   private:
    std::mt19937 rng_;
};

// ---- The comparison ----

class CanvasExactTest : public ::testing::Test {
   protected:
    void SetUp() override {
        memory_.resize(model_.memory.size());
        inputs_.noise(memory_.data(), memory_.size());
        model_.memory = memory_;
        GRRLIB_buffer = canvas();
    }
    void TearDown() override { GRRLIB_buffer = nullptr; }

    u16* canvas() { return memory_.data() + kGuardWords; }

    // Fresh noise on both canvases, so that every pixel an operation misses shows.
    void renoise() {
        inputs_.noise(canvas(), kWords);
        std::copy(canvas(), canvas() + kWords, model_.canvas());
    }

    // The memory equals the model's, canvas and guards; `call` names the operation in a
    // failure.
    ::testing::AssertionResult same(const std::string& call) {
        if (std::memcmp(memory_.data(), model_.memory.data(), memory_.size() * sizeof(u16)) == 0)
            return ::testing::AssertionSuccess();
        for (size_t i = 0; i < memory_.size(); i++) {
            if (memory_[i] == model_.memory[i]) continue;
            char where[96];
            if (i < kGuardWords || i >= kGuardWords + kWords)
                return ::testing::AssertionFailure() << call << " wrote outside the canvas";
            const size_t word = i - kGuardWords;
            std::snprintf(where, sizeof where, " sets (%zu, %zu) to %#06x, the rules %#06x",
                          word % kWidth, word / kWidth, memory_[i], model_.memory[i]);
            return ::testing::AssertionFailure() << call << where;
        }
        return ::testing::AssertionSuccess();
    }

    std::vector<u16> memory_;
    Model model_;
    Inputs inputs_{20240611};
};

std::string describe(const char* op, std::initializer_list<long long> args) {
    std::ostringstream s;
    s << op << "(";
    const char* separator = "";
    for (long long a : args) {
        s << separator << a;
        separator = ", ";
    }
    s << ")";
    return s.str();
}

TEST_F(CanvasExactTest, LinesFollowTheSteppingRule) {
    for (int n = 0; n < 5000; n++) {
        if (n % 500 == 0) renoise();
        int16_t x1, y1, x2, y2;
        const long long shape = inputs_.between(0, 9);
        if (shape < 3) {  // level, anywhere
            x1 = inputs_.coordinate16();
            x2 = inputs_.coordinate16();
            y1 = y2 = inputs_.coordinate16();
        } else if (shape < 6) {  // upright, anywhere
            y1 = inputs_.coordinate16();
            y2 = inputs_.coordinate16();
            x1 = x2 = inputs_.coordinate16();
        } else {  // slanted, mostly about the canvas since it is stepped like the model
            const auto near = [&] {
                return inputs_.chance(0.85) ? static_cast<int16_t>(inputs_.between(-40, 700))
                                            : inputs_.coordinate16();
            };
            x1 = near();
            y1 = near();
            x2 = near();
            y2 = shape == 6 ? static_cast<int16_t>(y1 + inputs_.between(-1, 1)) : near();
        }
        const u16 color = inputs_.colour();
        GRRLIB_Line(x1, y1, x2, y2, color);
        model_.line(x1, y1, x2, y2, color);
        ASSERT_TRUE(same(describe("GRRLIB_Line", {x1, y1, x2, y2, color})));
    }
}

TEST_F(CanvasExactTest, LinesAlongEveryEdgeAndAcrossTheWrap) {
    const std::vector<int16_t> ends = {SHRT_MIN, -640, -1,  0,   1,    239,     479,
                                       480,      639,  640, 641, 1279, SHRT_MAX};
    for (int16_t fixed :
         {static_cast<int16_t>(-1), static_cast<int16_t>(0), static_cast<int16_t>(479),
          static_cast<int16_t>(639), static_cast<int16_t>(640)})
        for (int16_t a : ends)
            for (int16_t b : ends) {
                const u16 color = inputs_.colour();
                GRRLIB_Line(a, fixed, b, fixed, color);
                model_.line(a, fixed, b, fixed, color);
                ASSERT_TRUE(same(describe("GRRLIB_Line", {a, fixed, b, fixed, color})));
                GRRLIB_Line(fixed, a, fixed, b, color);
                model_.line(fixed, a, fixed, b, color);
                ASSERT_TRUE(same(describe("GRRLIB_Line", {fixed, a, fixed, b, color})));
            }
}

TEST_F(CanvasExactTest, RectanglesFollowTheRowAndOutlineRules) {
    for (int n = 0; n < 3000; n++) {
        if (n % 300 == 0) renoise();
        const bool tall = inputs_.chance(0.5);
        const int x = inputs_.coordinate(), y = inputs_.coordinate();
        const int hight = inputs_.extent(tall), widht = inputs_.extent(!tall);
        const u16 color = inputs_.colour();
        const int filled = static_cast<int>(inputs_.oneOf<long long>({0, 1, 1, 2, -1}));
        GRRLIB_DrawRectangle(x, y, hight, widht, color, filled);
        model_.rectangle(x, y, hight, widht, color, filled != 0);
        ASSERT_TRUE(same(describe("GRRLIB_DrawRectangle", {x, y, hight, widht, color, filled})));
    }
}

TEST_F(CanvasExactTest, RectanglesOfEveryRowCountRoundTheWrap) {
    // Row counts about 65536 pass some rows twice or every row once, from any start.
    for (int y : {-70000, -65536, -32768, -500, -1, 0, 1, 300, 479, 480, 32767, 65535, 65536})
        for (int hight : {479, 480, 65000, 65055, 65056, 65534, 65535, 65536, 65537, INT_MAX}) {
            const u16 color = inputs_.colour();
            const int x = static_cast<int>(inputs_.between(-30, 650));
            const int widht = static_cast<int>(inputs_.between(-40, 40));
            GRRLIB_DrawRectangle(x, y, hight, widht, color, 1);
            model_.rectangle(x, y, hight, widht, color, true);
            ASSERT_TRUE(same(describe("GRRLIB_DrawRectangle", {x, y, hight, widht, color, 1})));
        }
}

constexpr long long kLargestTable = 1 << 22;

// Glyph entries: paper in about half, ink of any value in the rest.
std::vector<u16> randomEntries(Inputs& inputs) {
    std::vector<u16> entries(kLargestTable);
    for (u16& e : entries) e = inputs.chance(0.5) ? 0xffff : inputs.colour();
    return entries;
}

TEST_F(CanvasExactTest, TextIsOpaqueCellsOfTheGlyphEntries) {
    const std::vector<u16> entries = randomEntries(inputs_);
    int drawn = 0;
    for (int n = 0; n < 6000; n++) {
        if (n % 300 == 0) renoise();
        int xsize = 9, ysize = 16;
        switch (inputs_.between(0, 5)) {
            case 0:
                xsize = static_cast<int>(inputs_.between(1, 24));
                ysize = static_cast<int>(inputs_.between(1, 24));
                break;
            case 1:
                xsize = static_cast<int>(inputs_.oneOf<long long>(
                    {1, 7, 8, 15, 16, 17, 639, 640, 641, 100000, INT_MAX}));
                ysize = static_cast<int>(inputs_.oneOf<long long>({1, 2, 479, 480, 481}));
                break;
            case 2:
                xsize = static_cast<int>(inputs_.between(-2, 0));  // draws nothing
                break;
            case 3:
                ysize = static_cast<int>(inputs_.between(-2, 0));
                break;
            default:
                break;
        }
        int x = inputs_.chance(0.6) ? static_cast<int>(inputs_.between(-400, 700))
                                    : inputs_.coordinate();
        int y = inputs_.chance(0.6) ? static_cast<int>(inputs_.between(-40, 500))
                                    : inputs_.coordinate();
        const std::string text = inputs_.text();
        const int fg = inputs_.colourWord(), bg = inputs_.colourWord();
        long long reads = -1;
        model_.print(x, y, xsize, ysize, text, nullptr, fg, bg, &reads);
        if (reads >= kLargestTable) continue;  // no table that big; the call would read past it
        // Exactly as long as the model reads, so that the sanitizer sees any read beyond; the
        // font itself in some of the 9 x 16 calls.
        std::vector<u16> table(entries.begin(), entries.begin() + reads + 1);
        if (xsize == 9 && ysize == 16 && inputs_.chance(0.3))
            table.assign(font5, font5 + sizeof font5 / sizeof font5[0]);
        GRRLIB_Print(x, y, xsize, ysize, text.c_str(), table.data(), fg, bg);
        model_.print(x, y, xsize, ysize, text, table.data(), fg, bg);
        ASSERT_TRUE(same(describe("GRRLIB_Print", {x, y, xsize, ysize, fg, bg}) + " of " +
                         std::to_string(text.size()) + " characters"));
        drawn += reads >= 0;
    }
    EXPECT_GT(drawn, 1200);  // a good part of the calls reached the canvas
}

TEST_F(CanvasExactTest, TextWhoseGlyphTableLiesInTheCanvas) {
    // Cells drawn early change the entries that later cells read, and the pixels follow.
    int drawn = 0;
    for (int n = 0; n < 400; n++) {
        if (n % 50 == 0) renoise();
        const int xsize = static_cast<int>(inputs_.between(1, 12));
        const int ysize = static_cast<int>(inputs_.between(1, 12));
        const int x = static_cast<int>(inputs_.between(-20, 660));
        const int y = static_cast<int>(inputs_.between(-20, 490));
        const std::string text = inputs_.text();
        const int fg = inputs_.colourWord(), bg = inputs_.colourWord();
        long long reads = -1;
        model_.print(x, y, xsize, ysize, text, nullptr, fg, bg, &reads);
        // The table starts in the guard zone before the canvas or in the canvas, and every
        // entry read lies in the memory.
        const long long offset = inputs_.between(-static_cast<long long>(kGuardWords),
                                                 static_cast<long long>(kWords) - 1);
        if (offset + reads >= static_cast<long long>(kWords + kGuardWords)) continue;
        GRRLIB_Print(x, y, xsize, ysize, text.c_str(), canvas() + offset, fg, bg);
        model_.print(x, y, xsize, ysize, text, model_.canvas() + offset, fg, bg);
        ASSERT_TRUE(same(describe("GRRLIB_Print from the canvas", {x, y, xsize, ysize, offset})));
        drawn += reads >= 0;
    }
    EXPECT_GT(drawn, 150);
}

TEST_F(CanvasExactTest, TextThatReadsThePixelsItHasJustDrawn) {
    // Glyph rows 640 entries long laid over the canvas rows a few pixels to the left of
    // where they are drawn: each entry read is a pixel this very call may have set already.
    // Paper drawn in ink's place and back, so that reading a pixel before or after it is set
    // gives different results.
    for (int behind = 1; behind <= 17; behind++)
        for (int y : {0, 1, 200, 470}) {
            renoise();
            const int ysize = 1 + behind % 4;
            const long long offset = static_cast<long long>(y) * kWidth - behind;
            GRRLIB_Print(0, y, kWidth, ysize, "\x01", canvas() + offset, 0xffff, 0x1234);
            model_.print(0, y, kWidth, ysize, "\x01", model_.canvas() + offset, 0xffff, 0x1234);
            ASSERT_TRUE(same(describe("GRRLIB_Print over itself", {y, ysize, behind})));
        }
}

TEST_F(CanvasExactTest, FillScreenSetsEveryWordAndNothingElse) {
    // Colours of two equal bytes, and each with one bit of one byte changed; each fill
    // differs from the one before, so a word left out shows.
    renoise();
    for (int byte = 0; byte < 256; byte++) {
        const u16 same16 = static_cast<u16>(byte << 8 | byte);
        const int bit = static_cast<int>(inputs_.between(0, 15));
        for (u16 color : {same16, static_cast<u16>(same16 ^ (1 << bit))}) {
            GRRLIB_FillScreen(color);
            std::fill(model_.canvas(), model_.canvas() + kWords, color);
            ASSERT_TRUE(same(describe("GRRLIB_FillScreen", {color})));
        }
    }
}

TEST_F(CanvasExactTest, PutPixelTestsBothCoordinatesAsUnsigned) {
    for (int n = 0; n < 4000; n++) {
        const int x = inputs_.coordinate(), y = inputs_.coordinate();
        const u16 color = inputs_.colour();
        GRRLIB_PutPixel(x, y, color);
        model_.put(x, y, color);
        ASSERT_TRUE(same(describe("GRRLIB_PutPixel", {x, y, color})));
    }
}

}  // namespace
