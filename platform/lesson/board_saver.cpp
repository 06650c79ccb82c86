#include "lesson/board_saver.h"

#include <sys/stat.h>

#include <algorithm>

#include "dimensions.h"
#include "files/folder.h"
#include "files/png_file.h"
#include "files/user_dirs.h"

namespace vantrel {

namespace {

struct Box {
    int x0, y0, x1, y1;  // inclusive
    bool holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};
// The control bar's colour swatch and tool icon, with their frames.
constexpr Box kSwatchBox{35, 420, 65, 450};
constexpr Box kToolBox{115, 420, 145, 450};

// Beyond this many pictures in one second something else is wrong.
constexpr int kMaxSameSecond = 1000;

}  // namespace

bool boardsDiffer(const u16* a, const u16* b) {
    for (int y = 0; y < kCanvasHeight; y++) {
        const size_t row = static_cast<size_t>(y) * kCanvasWidth;
        if (std::equal(a + row, a + row + kCanvasWidth, b + row)) continue;
        for (int x = 0; x < kCanvasWidth; x++) {
            const size_t at = row + static_cast<size_t>(x);
            if (a[at] != b[at] && !kSwatchBox.holds(x, y) && !kToolBox.holds(x, y)) return true;
        }
    }
    return false;
}

BoardSaver::BoardSaver(std::string folder, Clock clock)
    : folder_(std::move(folder)), clock_(std::move(clock)) {}

void BoardSaver::newBoard(const u16* picture) {
    kept_.assign(picture, picture + kCanvasWords);
    lastSaved_.clear();
}

bool BoardSaver::hasUnsavedMarks(const u16* picture) const {
    return kept_.empty() || boardsDiffer(picture, kept_.data());
}

std::string BoardSaver::freeName() const {
    const std::time_t now = clock_();
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "vantrel-%Y-%m-%d-%H%M%S", &local);
    for (int n = 1; n <= kMaxSameSecond; n++) {
        std::string path = folder_ + "/" + stamp;
        if (n > 1) {
            path += '-';
            path += std::to_string(n);
        }
        path += ".png";
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) return path;
    }
    return {};
}

BoardSaver::Outcome BoardSaver::save(const u16* picture) {
    Outcome outcome;
    outcome.path = freeName();
    if (outcome.path.empty()) {
        outcome.path = folder_;
        outcome.error =
            "it holds " + std::to_string(kMaxSameSecond) + " pictures of this second already";
        return outcome;
    }
    if (!makeFolders(folder_, 0777, &outcome.error)) return outcome;
    if (!writePng(outcome.path, picture, &outcome.error, PngUse::kKept)) return outcome;
    outcome.saved = true;
    kept_.assign(picture, picture + kCanvasWords);
    lastSaved_ = outcome.path;
    return outcome;
}

}  // namespace vantrel
