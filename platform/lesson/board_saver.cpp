/*
 * Saves the board as a PNG and tells from two full copies of the picture, one taken when the board
 * was cleared and one at the last save, whether marks would be lost. newBoard sets the first copy
 * and forgets the last save; save sets the second and opens the new file to hold its identity. The
 * queries trust the second copy only while that file is still under its name.
 */
#include "lesson/board_saver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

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

// Whole rows are compared first, so the pixel loop with its box tests runs only for rows that
// differ. Both pictures must hold kCanvasHeight rows of kCanvasWidth pixels.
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

BoardSaver::~BoardSaver() {
    keepHoldOf({});
}

// Replaces the held file; an empty path only lets go. If the open fails, savedFile_ is -1 and the
// board counts as not saved.
void BoardSaver::keepHoldOf(const std::string& path) {
    if (savedFile_ >= 0) close(savedFile_);
    savedFile_ = path.empty() ? -1 : open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    lastSaved_ = path;
}

void BoardSaver::newBoard(const u16* picture) {
    cleared_.assign(picture, picture + kCanvasWords);
    kept_.clear();
    keepHoldOf({});
}

// Device and inode must match, so a different file under the same name does not count. Holding the
// descriptor keeps the inode number from being reused after a deletion. A true result also means
// kept_ is filled, which both callers rely on.
bool BoardSaver::lastSaveIsThere() const {
    struct stat st {};
    struct stat saved {};
    return savedFile_ >= 0 && stat(lastSaved_.c_str(), &st) == 0 &&
           fstat(savedFile_, &saved) == 0 && st.st_dev == saved.st_dev && st.st_ino == saved.st_ino;
}

bool BoardSaver::alreadySaved(const u16* picture) const {
    return lastSaveIsThere() && !boardsDiffer(picture, kept_.data());
}

// With a save in place, even a board wiped blank again differs from it and counts as unsaved.
// Before any newBoard there is nothing to compare with, so the answer is yes.
bool BoardSaver::hasUnsavedMarks(const u16* picture) const {
    if (lastSaveIsThere()) return boardsDiffer(picture, kept_.data());
    return cleared_.empty() || boardsDiffer(picture, cleared_.data());
}

BoardSaver::Outcome BoardSaver::save(const u16* picture) {
    const std::time_t now = clock_();
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "vantrel-%Y-%m-%d-%H%M%S", &local);
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "-" + a temporary string.
    const auto nameFor = [&stamp](int n) {
        std::string name = stamp;
        if (n > 1) name.append(1, '-').append(std::to_string(n));
        return name.append(".png");
    };
    Outcome outcome;
    outcome.path = folder_ + "/" + nameFor(1);
    if (!makeFolders(folder_, 0777, &outcome.error)) return outcome;
    bool allTaken = false;
    if (!writeNewPng(folder_, picture, nameFor, kMaxSameSecond, &outcome.path, &outcome.error,
                     &allTaken)) {
        if (allTaken) {
            outcome.path = folder_;
            outcome.error =
                "it holds " + std::to_string(kMaxSameSecond) + " pictures of this second already";
        }
        return outcome;
    }
    // Reached only after the write succeeded, so a failed save leaves the earlier copy and its
    // file in force.
    outcome.saved = true;
    kept_.assign(picture, picture + kCanvasWords);
    keepHoldOf(outcome.path);
    return outcome;
}

bool isSaveName(const std::string& name) {
    // vantrel-YYYY-MM-DD-HHMMSS: 25 characters, the digits where the pattern has them.
    constexpr std::string_view kPattern = "vantrel-0000-00-00-000000";
    if (name.size() < kPattern.size() + 4 || name.compare(name.size() - 4, 4, ".png") != 0)
        return false;
    for (size_t i = 0; i < kPattern.size(); i++) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        if (kPattern[i] == '0' ? !digit : name[i] != kPattern[i]) return false;
    }
    const std::string_view rest(name.data() + kPattern.size(), name.size() - kPattern.size() - 4);
    if (rest.empty()) return true;
    // A lone "-" and a number starting with 0 are refused: "-2" and "-10" pass, "-02" does not.
    if (rest.size() < 2 || rest[0] != '-' || rest[1] == '0') return false;
    return rest.find_first_not_of("0123456789", 1) == std::string_view::npos;
}

}  // namespace vantrel
