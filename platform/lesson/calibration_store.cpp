/*
 * Turns a calibration into a short text file and back, refusing with a reason whatever is
 * malformed or out of range. The text is a header with the version, a camera line, a screen line
 * in one of the two versions, four point lines and up to four light lines. Reading goes from
 * readCalibration, which takes in a bounded number of bytes, to parseCalibration, which splits
 * them into words and converts these. Writing goes from writeCalibration through formatCalibration
 * to writeWholeFile. Both directions pass through problemWith, so a calibration that could not be
 * read back for its values is not written either.
 */
#include "lesson/calibration_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "dimensions.h"
#include "files/file_claims.h"
#include "files/output_file.h"
#include "text.h"

namespace vantrel {

namespace {

constexpr const char* kMagic = "vantrel-calibration";
// The longest calibration written has 11 lines (header, camera, screen, four points, four lights),
// each well under 100 bytes, so it stays far below this.
constexpr size_t kMaxFileSize = 4096;
constexpr int kMaxLights = 4;
constexpr int kMaxScreenPixels = 32767;

// The words are views into the line, so the text behind them must outlive them. Runs of spaces and
// tabs count as one gap, and a blank line gives no words. A carriage return is not a separator and
// would stay on the last word.
std::vector<std::string_view> wordsOf(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) i++;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') i++;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// A number as the file writes it, or not one; one too large for its field is a number out of
// range, said as such rather than as a line of the wrong form.
enum class Number { kRead, kNotANumber, kOutOfRange };

Number readNumber(std::string_view word, int* out) {
    switch (parseWhole(word, out)) {
        case WholeError::kNone:
            return Number::kRead;
        case WholeError::kOutOfRange:
            return Number::kOutOfRange;
        case WholeError::kNotANumber:
            break;
    }
    return Number::kNotANumber;
}

// The end is checked before the range because from_chars passes over the whole number even when it
// does not fit: "1e999" is out of range, while "0.5x" stops early and is not a number. It also
// accepts "nan" and "inf", which onScreen refuses later.
Number readNumber(std::string_view word, double* out) {
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *out);
    if (end != word.data() + word.size()) return Number::kNotANumber;
    if (ec == std::errc::result_out_of_range) return Number::kOutOfRange;
    return ec == std::errc{} ? Number::kRead : Number::kNotANumber;
}

std::string asText(std::string_view word) {
    return std::string(word);
}

std::string shortest(double value) {
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc{} ? std::string(text, end) : "nan";
}

// A camera position a light or the pen can have: inside the picture, and not the empty slot.
bool inCamera(const CameraPixel& p) {
    return p.x >= 0 && p.x < kCameraWidth && p.y >= 0 && p.y < kCameraHeight &&
           !(p.x == 0 && p.y == 0);
}

// Takes text rather than numbers so that the parser can quote a value too large for an int just as
// the file has it.
std::string outOfCamera(const std::string& x, const std::string& y) {
    return "camera position " + x + "," + y + " lies outside the camera's picture (0.." +
           std::to_string(kCameraWidth - 1) + " across, 0.." + std::to_string(kCameraHeight - 1) +
           " down, not 0,0)";
}

std::string outOfCamera(const CameraPixel& p) {
    return outOfCamera(std::to_string(p.x), std::to_string(p.y));
}

std::string outOfScreen(const std::string& u, const std::string& v) {
    return "target " + u + "," + v + " lies outside the screen (0..1)";
}

bool onScreen(const ScreenPoint& p) {
    return std::isfinite(p.u) && std::isfinite(p.v) && p.u >= 0 && p.u <= 1 && p.v >= 0 && p.v <= 1;
}

// What makes a calibration impossible to store or to trust, or empty.
std::string problemWith(const StoredCalibration& c) {
    if (c.cameraChannel < 0 || c.cameraChannel > 3)
        return "camera channel " + std::to_string(c.cameraChannel) + " is not 0..3";
    for (int i = 0; i < 4; i++) {
        if (!inCamera(c.captures[i])) return outOfCamera(c.captures[i]);
        if (!onScreen(c.targets[i]))
            return outOfScreen(shortest(c.targets[i].u), shortest(c.targets[i].v));
    }
    if (c.screen &&
        !(c.screen->width > 0 && c.screen->width <= kMaxScreenPixels && c.screen->height > 0 &&
          c.screen->height <= kMaxScreenPixels && c.screen->x >= 0 &&
          c.screen->x <= kMaxScreenPixels && c.screen->y >= 0 && c.screen->y <= kMaxScreenPixels))
        return "the screen " + std::to_string(c.screen->width) + "x" +
               std::to_string(c.screen->height) + "+" + std::to_string(c.screen->x) + "+" +
               std::to_string(c.screen->y) + " is not one a desktop can have";
    if (c.lights.size() > static_cast<size_t>(kMaxLights)) return "more than four lights";
    for (const CameraPixel& light : c.lights)
        if (!inCamera(light)) return outOfCamera(light);
    return {};
}

}  // namespace

// The version follows from the screen alone: with one, the header names the screen version and the
// screen line comes third; without one, the points start there. Nothing is checked here. Every
// line, the last included, ends in LF, which the parser insists on.
std::string formatCalibration(const StoredCalibration& c) {
    const int version = c.screen ? kScreenCalibrationVersion : kCalibrationVersion;
    std::string text = std::string(kMagic) + " " + std::to_string(version) + "\n";
    text += "camera " + std::to_string(c.cameraChannel) + "\n";
    if (c.screen)
        text += "screen " + std::to_string(c.screen->width) + " " +
                std::to_string(c.screen->height) + " " + std::to_string(c.screen->x) + " " +
                std::to_string(c.screen->y) + "\n";
    for (int i = 0; i < 4; i++)
        text += "point " + std::to_string(c.captures[i].x) + " " + std::to_string(c.captures[i].y) +
                " " + shortest(c.targets[i].u) + " " + shortest(c.targets[i].v) + "\n";
    for (const CameraPixel& light : c.lights)
        text += "light " + std::to_string(light.x) + " " + std::to_string(light.y) + "\n";
    return text;
}

std::optional<StoredCalibration> parseCalibration(const std::string& text, std::string* problem) {
    if (text.size() > kMaxFileSize) {
        *problem = "it is too large to be a calibration";
        return std::nullopt;
    }
    // A cut can leave a line that still looks right: "light 100 200" shortened to "light 100 20"
    // would be read as another position. An empty text passes here and is refused below for
    // lacking a header.
    if (!text.empty() && text.back() != '\n') {
        *problem = "its last line is cut short";
        return std::nullopt;
    }
    // What editors do to a calibration, said as such.
    const std::string_view bom = "\xEF\xBB\xBF";
    const bool marked = text.rfind(bom, 0) == 0;
    // Only a text that starts with the magic word, after a mark if there is one, gets the advice
    // about editors; any other file falls through to "not a Vantrel calibration". Without the CR
    // LF case, the version would be read as a number with a carriage return attached and the file
    // refused with that same unhelpful message.
    if (std::string_view(text).substr(marked ? bom.size() : 0).rfind(kMagic, 0) == 0) {
        if (marked) {
            *problem =
                "it begins with a byte order mark (an editor saved it so), which a "
                "Vantrel calibration never has";
            return std::nullopt;
        }
        if (text.find("\r\n") != std::string::npos) {
            *problem =
                "its lines end in CR LF (an editor saved it so), and a Vantrel "
                "calibration's lines end in LF alone";
            return std::nullopt;
        }
    }
    std::vector<std::vector<std::string_view>> lines;
    // The text is empty or ends in LF by now, so find succeeds on each pass and end + 1 never
    // wraps.
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        lines.push_back(wordsOf(std::string_view(text).substr(start, end - start)));
        start = end + 1;
    }
    const auto fail = [problem](size_t line, const std::string& what) {
        *problem = "line " + std::to_string(line + 1) + ": " + what;
        return std::nullopt;
    };
    const auto refuse = [problem](const std::string& what) {
        *problem = what;
        return std::nullopt;
    };
    int version = 0;
    const Number versionRead = lines.empty() || lines[0].size() != 2
                                   ? Number::kNotANumber
                                   : readNumber(lines[0][1], &version);
    // An empty text has already given kNotANumber, so lines[0][0] is looked at only when the first
    // line has two words.
    if (versionRead == Number::kNotANumber || lines[0][0] != kMagic)
        return refuse("it is not a Vantrel calibration");
    // A version too large for an int never reached the variable, so the message quotes the word
    // from the file instead.
    if (versionRead == Number::kOutOfRange ||
        (version != kCalibrationVersion && version != kScreenCalibrationVersion))
        return refuse(
            "it is of version " +
            (versionRead == Number::kOutOfRange ? asText(lines[0][1]) : std::to_string(version)) +
            ", and this Vantrel reads " + std::to_string(kCalibrationVersion) + " and " +
            std::to_string(kScreenCalibrationVersion));
    StoredCalibration c;
    // Index of the first point line: 3 after header, camera and screen, 2 without a screen. The
    // length check that follows asks for 7 or 6 lines, and the indexing of the camera, screen and
    // point lines below relies on it.
    const size_t firstPoint = version == kScreenCalibrationVersion ? 3 : 2;
    if (lines.size() < firstPoint + 4)
        return refuse("it ends after line " + std::to_string(lines.size()) +
                      ", before its four points");
    const std::vector<std::string_view>& camera = lines[1];
    const Number channel = camera.size() != 2 || camera[0] != "camera"
                               ? Number::kNotANumber
                               : readNumber(camera[1], &c.cameraChannel);
    if (channel == Number::kNotANumber) return fail(1, "expected 'camera C'");
    if (channel == Number::kOutOfRange)
        return refuse("camera channel " + asText(camera[1]) + " is not 0..3");
    if (version == kScreenCalibrationVersion) {
        const std::vector<std::string_view>& w = lines[2];
        StoredScreen screen;
        if (w.size() != 5 || w[0] != "screen") return fail(2, "expected 'screen W H X Y'");
        int* const fields[4] = {&screen.width, &screen.height, &screen.x, &screen.y};
        // Remembered rather than reported at once, so that a later word that is no number wins:
        // "screen 99999999999 abc 0 0" is a line of the wrong form, not a screen too large.
        bool tooLarge = false;
        for (size_t f = 0; f < 4; f++) {
            const Number n = readNumber(w[1 + f], fields[f]);
            if (n == Number::kNotANumber) return fail(2, "expected 'screen W H X Y'");
            tooLarge = tooLarge || n == Number::kOutOfRange;
        }
        if (tooLarge)
            return refuse("the screen " + asText(w[1]) + "x" + asText(w[2]) + "+" + asText(w[3]) +
                          "+" + asText(w[4]) + " is not one a desktop can have");
        c.screen = screen;
    }
    for (size_t i = 0; i < 4; i++) {
        const std::vector<std::string_view>& w = lines[firstPoint + i];
        if (w.size() != 5 || w[0] != "point")
            return fail(firstPoint + i, "expected 'point X Y U V'");
        // All four are read before any is judged, so here too a wrong form is reported ahead of a
        // value out of range.
        const Number read[4] = {
            readNumber(w[1], &c.captures[i].x), readNumber(w[2], &c.captures[i].y),
            readNumber(w[3], &c.targets[i].u), readNumber(w[4], &c.targets[i].v)};
        for (const Number n : read)
            if (n == Number::kNotANumber) return fail(firstPoint + i, "expected 'point X Y U V'");
        if (read[0] == Number::kOutOfRange || read[1] == Number::kOutOfRange)
            return refuse(outOfCamera(asText(w[1]), asText(w[2])));
        if (read[2] == Number::kOutOfRange || read[3] == Number::kOutOfRange)
            return refuse(outOfScreen(asText(w[3]), asText(w[4])));
    }
    // Everything after the points must be a light, so a blank line at the end is refused as well.
    // The number of lights is not limited here; problemWith does that.
    for (size_t i = firstPoint + 4; i < lines.size(); i++) {
        const std::vector<std::string_view>& w = lines[i];
        CameraPixel light;
        if (w.size() != 3 || w[0] != "light") return fail(i, "expected 'light X Y'");
        const Number x = readNumber(w[1], &light.x), y = readNumber(w[2], &light.y);
        if (x == Number::kNotANumber || y == Number::kNotANumber)
            return fail(i, "expected 'light X Y'");
        if (x == Number::kOutOfRange || y == Number::kOutOfRange)
            return refuse(outOfCamera(asText(w[1]), asText(w[2])));
        c.lights.push_back(light);
    }
    // Catches values that fit their type but not their range. "camera 7" gets this far and is
    // refused in the same words as a channel too large for an int.
    const std::string wrong = problemWith(c);
    if (!wrong.empty()) {
        *problem = wrong;
        return std::nullopt;
    }
    return c;
}

bool writeCalibration(const std::string& path, const StoredCalibration& calibration,
                      std::string* error) {
    // Checked before the path is touched, so a calibration that is refused leaves an existing file
    // as it was.
    const std::string wrong = problemWith(calibration);
    if (!wrong.empty()) {
        *error = wrong;
        return false;
    }
    const std::string text = formatCalibration(calibration);
    return writeWholeFile(
        path,
        [&text](std::FILE* stream, std::string* why) {
            // Clears what an earlier call may have left, so that the reason given for a short
            // write is not a stale one.
            errno = 0;
            if (std::fwrite(text.data(), 1, text.size(), stream) == text.size()) return true;
            *why = systemReason(errno);
            return false;
        },
        error);
}

std::string claimCalibrationFile(const std::string& path, FileClaims* files) {
    // stat follows links, so a link to a folder counts as a folder. A path that cannot be looked
    // up, such as a file not made yet, goes on to the claim like a regular file does.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || isNullDevice(path))
        return files->output("--calibration", path);
    const char* what = S_ISDIR(st.st_mode)    ? "a folder"
                       : S_ISFIFO(st.st_mode) ? "a pipe"
                                              : "a device";
    return "--calibration " + path + ": it is " + what +
           ", not a file; name a file (made if missing)";
}

// The result has either a calibration or a problem. missing is set only when nothing is at the
// path, so a caller can tell that from a file that is there but cannot be opened.
CalibrationRead readCalibration(const std::string& path) {
    CalibrationRead read;
    // Not blocking: a pipe put where the file should be must not hang the program.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        read.missing = errno == ENOENT;
        read.problem = std::strerror(errno);
        return read;
    }
    struct stat st {};
    std::string text;
    // Asks the open descriptor, not the path, so the answer is about the very file read below. A
    // folder opens without error and is turned away here.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        read.problem = "it is not a file";
    } else {
        // One byte past the limit is enough to tell a file that is too large.
        text.resize(kMaxFileSize + 1);
        size_t got = 0;
        // One read may return less than asked, so it goes on until the end of the file or a full
        // buffer. A file of 5000 bytes stops at 4097, which parseCalibration refuses for its size
        // before looking at the content.
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) read.problem = std::strerror(errno);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        text.resize(got);
    }
    ::close(fd);
    // Skipped after a failed read, so that the system's reason is not replaced by a complaint
    // about a partial text.
    if (read.problem.empty()) read.calibration = parseCalibration(text, &read.problem);
    return read;
}

}  // namespace vantrel
