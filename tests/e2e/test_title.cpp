// The title screen of both builds, with and without the camera Remote, before and after a
// swap of the Remotes' roles.
#include <cctype>
#include <set>
#include <sstream>

#include "font5.h"
#include "harness.h"

namespace e2e {
namespace {

struct Build {
    const char* exe;
    bool alt;
};

void PrintTo(const Build& build, std::ostream* os) {
    *os << build.exe;
}

class TitleScreen : public ::testing::TestWithParam<Build> {};

// Reads back one line of text printed black on white at (x, y), cell by cell, by matching
// each 9 x 16 cell against the font. Cells that match no glyph come back as '\x7f'.
std::string readLine(const Picture& pic, int x, int y) {
    const Rgb ink = widen(kBlack), paper = widen(kWhite);
    std::string text;
    for (int cx = x; cx + 9 <= kWidth; cx += 9) {
        char found = '\x7f';
        // From the space up, so a blank cell reads as a space.
        for (int code = 32; code < 127 && found == '\x7f'; code++) {
            const u16* glyph = &font5[(code - 1) * 144];
            bool same = true;
            for (int r = 0; r < 16 && same; r++)
                for (int k = 0; k < 9 && same; k++)
                    same = pic.at(cx + k, y + r) == (glyph[r * 9 + k] == 0xffff ? paper : ink);
            if (same) found = static_cast<char>(code);
        }
        text += found;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

TEST_P(TitleScreen, ShowsRolesAndConnectionOfTheCameraRemote) {
    const Build build = GetParam();
    TempDir dir;
    const std::string script =
        "frame\n"  // no Remote at all: the camera (channel 1) is missing
        "screenshot " +
        dir / "none.png" +
        "\n"
        "remote 0 on\n"
        "frame\n"  // only the button Remote
        "screenshot " +
        dir / "one.png" +
        "\n"
        "press 0 PLUS\n"
        "frame\n"  // the swap is made in this frame, after the screen was drawn
        "screenshot " +
        dir / "swapping.png" +
        "\n"
        "frame\n"
        "screenshot " +
        dir / "swapped.png" +
        "\n"
        "remote 1 on\n"
        "frame\n"
        "screenshot " +
        dir / "swapped-both.png" +
        "\n"
        "press 1 minus\n"  // the swap back, from the other Remote
        "frame 2\n"
        "screenshot " +
        dir / "both.png" +
        "\n"
        "accel 1 0 0 0\n"  // reads as disconnected to the tracker
        "frame\n"
        "screenshot " +
        dir / "dark.png" + "\n";
    const RunResult r = runScript(build.exe, dir, script);
    ASSERT_EQ(r.status, 0) << r.err;

    const std::vector<Region> credits{kCreditBlock};
    const Canvas missing2 = titleScreen(build.alt, 1, 0, false);
    EXPECT_TRUE(matches(dir / "none.png", missing2, credits));
    EXPECT_TRUE(matches(dir / "one.png", missing2, credits));
    EXPECT_TRUE(matches(dir / "swapping.png", missing2, credits));
    const Canvas swapped = titleScreen(build.alt, 0, 1, true);
    EXPECT_TRUE(matches(dir / "swapped.png", swapped, credits));
    EXPECT_TRUE(matches(dir / "swapped-both.png", swapped, credits));
    EXPECT_TRUE(matches(dir / "both.png", titleScreen(build.alt, 1, 0, true), credits));
    EXPECT_TRUE(matches(dir / "dark.png", titleScreen(build.alt, 1, 0, false), credits));
}

// The credit lines are the project's own wording: three lines of text in the font, black on
// white, and no person's name among them.
TEST_P(TitleScreen, CreditLinesAreTextAndNameNoPerson) {
    const Build build = GetParam();
    TempDir dir;
    const RunResult r = runScript(
        build.exe, dir, "remote 0 on\nremote 1 on\nframe\nscreenshot " + dir / "title.png" + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture pic = readPng(dir / "title.png");
    ASSERT_TRUE(pic.ok()) << pic.error;

    // Product and project names that may stand capitalised inside a line.
    const std::set<std::string> notPeople{"Vantrel", "Wii",    "Wiimote", "Remote",   "Remotes",
                                          "GRRLib",  "GRRLIB", "libogc",  "Nintendo", "GameCube"};
    for (int line = 0; line < 3; line++) {
        const int y = 66 + 16 * line;
        const std::string text = readLine(pic, 50, y);
        SCOPED_TRACE("credit line " + std::to_string(line + 2) + ": \"" + text + "\"");
        EXPECT_FALSE(text.empty()) << "no ink in rows " << y << "-" << y + 15;
        EXPECT_EQ(text.find('\x7f'), std::string::npos) << "a cell that is not a glyph of the font";
        for (int x = 635; x < kWidth; x++)
            for (int row = y; row < y + 16; row++)
                EXPECT_EQ(pic.at(x, row), widen(kWhite)) << "at (" << x << ", " << row << ")";
        std::istringstream words(text);
        std::string word;
        bool first = true;
        while (words >> word) {
            while (!word.empty() && std::ispunct(static_cast<unsigned char>(word.back())))
                word.pop_back();
            if (!first && !word.empty() && std::isupper(static_cast<unsigned char>(word[0]))) {
                EXPECT_TRUE(notPeople.count(word)) << "\"" << word << "\" may name a person";
            }
            first = false;
        }
        RecordProperty("credit_line_" + std::to_string(line + 2), text);
    }
    // Nothing of the block lies left of the margin.
    for (int y = 66; y <= 113; y++)
        for (int x = 0; x < 50; x++) ASSERT_EQ(pic.at(x, y), widen(kWhite)) << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(Builds, TitleScreen,
                         ::testing::Values(Build{VANTREL_EXE, false}, Build{VANTREL_ALT_EXE, true}),
                         [](const ::testing::TestParamInfo<Build>& param) {
                             return std::string(param.param.alt ? "vantrel_alt" : "vantrel");
                         });

}  // namespace
}  // namespace e2e
