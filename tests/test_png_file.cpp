// A picture's pixels do not depend on how it is written: each use of writePng decodes to the
// canvas's colours, read back by the end-to-end harness's own reader and colour rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "files/png_file.h"
#include "harness.h"

namespace vantrel {
namespace {

std::vector<u16> wordsOf(const e2e::Canvas& canvas) {
    std::vector<u16> words;
    for (int y = 0; y < e2e::kHeight; y++)
        for (int x = 0; x < e2e::kWidth; x++) words.push_back(canvas.at(x, y));
    return words;
}

// Every RGB565 word once, then noise: the colour rule on every channel value, and rows
// unlike their neighbours.
e2e::Canvas everyColourAndNoise() {
    e2e::Canvas c;
    uint32_t state = 12345;
    for (int i = 0; i < e2e::kWidth * e2e::kHeight; i++) {
        state = state * 1664525u + 1013904223u;
        const uint32_t word = i < 0x10000 ? static_cast<uint32_t>(i) : state >> 16;
        c.put(i % e2e::kWidth, i / e2e::kWidth, static_cast<uint16_t>(word));
    }
    return c;
}

// What a lesson leaves: a white board, strokes and squares in the palette's colours, and the
// control bar.
e2e::Canvas board() {
    e2e::Canvas drawing;
    drawing.fill(e2e::kWhite);
    for (int i = 0; i < 12; i++) {
        drawing.line(20 + i * 40, 30, 600 - i * 30, 400 - i * 7, e2e::kPalette[i]);
        drawing.rect(40 + i * 45, 300 - i * 15, 12, 18, e2e::kPalette[11 - i]);
    }
    return e2e::withControlBar(drawing, 3, 1);
}

TEST(PngFile, EveryUseKeepsEveryPixel) {
    e2e::TempDir dir;
    const struct {
        const char* name;
        e2e::Canvas canvas;
    } pictures[] = {{"every-colour", everyColourAndNoise()}, {"board", board()}};
    const struct {
        const char* name;
        PngUse use;
    } uses[] = {{"kept", PngUse::kKept}, {"frame", PngUse::kFrame}};
    for (const auto& picture : pictures)
        for (const auto& use : uses) {
            const std::string path = dir / (std::string(picture.name) + "-" + use.name + ".png");
            std::string error;
            ASSERT_TRUE(writePng(path, wordsOf(picture.canvas).data(), &error, use.use))
                << path << ": " << error;
            EXPECT_TRUE(e2e::matches(path, picture.canvas)) << path;
        }
}

// The kept picture is the small one, the frame the fast one: the two settings not swapped.
TEST(PngFile, AKeptPictureIsSmallerThanTheSameFrame) {
    e2e::TempDir dir;
    const std::vector<u16> words = wordsOf(board());
    std::string error;
    ASSERT_TRUE(writePng(dir / "kept.png", words.data(), &error, PngUse::kKept)) << error;
    ASSERT_TRUE(writePng(dir / "frame.png", words.data(), &error, PngUse::kFrame)) << error;
    EXPECT_LT(std::filesystem::file_size(dir / "kept.png"),
              std::filesystem::file_size(dir / "frame.png"));
}

}  // namespace
}  // namespace vantrel
