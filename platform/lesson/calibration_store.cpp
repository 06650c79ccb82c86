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
#include "files/output_file.h"
#include "text.h"

namespace vantrel {

namespace {

constexpr const char* kMagic = "vantrel-calibration";
constexpr size_t kMaxFileSize = 4096;
constexpr int kMaxLights = 4;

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

bool wholeNumber(std::string_view word, int* out) {
    return parseWhole(word, out) == WholeError::kNone;
}

bool realNumber(std::string_view word, double* out) {
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *out);
    return ec == std::errc{} && end == word.data() + word.size();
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

std::string outOfCamera(const CameraPixel& p) {
    return "camera position " + std::to_string(p.x) + "," + std::to_string(p.y) +
           " lies outside the camera's picture (0.." + std::to_string(kCameraWidth - 1) +
           " across, 0.." + std::to_string(kCameraHeight - 1) + " down, not 0,0)";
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
            return "target " + shortest(c.targets[i].u) + "," + shortest(c.targets[i].v) +
                   " lies outside the screen (0..1)";
    }
    if (c.lights.size() > static_cast<size_t>(kMaxLights)) return "more than four lights";
    for (const CameraPixel& light : c.lights)
        if (!inCamera(light)) return outOfCamera(light);
    return {};
}

}  // namespace

std::string formatCalibration(const StoredCalibration& c) {
    std::string text = std::string(kMagic) + " " + std::to_string(kCalibrationVersion) + "\n";
    text += "camera " + std::to_string(c.cameraChannel) + "\n";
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
    if (!text.empty() && text.back() != '\n') {
        *problem = "its last line is cut short";
        return std::nullopt;
    }
    std::vector<std::vector<std::string_view>> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        lines.push_back(wordsOf(std::string_view(text).substr(start, end - start)));
        start = end + 1;
    }
    const auto fail = [problem](size_t line, const std::string& what) {
        *problem = "line " + std::to_string(line + 1) + ": " + what;
        return std::nullopt;
    };
    int version = 0;
    if (lines.empty() || lines[0].size() != 2 || lines[0][0] != kMagic ||
        !wholeNumber(lines[0][1], &version)) {
        *problem = "it is not a Vantrel calibration";
        return std::nullopt;
    }
    if (version != kCalibrationVersion) {
        *problem = "it is of version " + std::to_string(version) + ", and this Vantrel reads " +
                   std::to_string(kCalibrationVersion);
        return std::nullopt;
    }
    StoredCalibration c;
    if (lines.size() < 6) {
        *problem =
            "it ends after line " + std::to_string(lines.size()) + ", before its four points";
        return std::nullopt;
    }
    if (lines[1].size() != 2 || lines[1][0] != "camera" ||
        !wholeNumber(lines[1][1], &c.cameraChannel))
        return fail(1, "expected 'camera C'");
    for (size_t i = 0; i < 4; i++) {
        const std::vector<std::string_view>& w = lines[2 + i];
        if (w.size() != 5 || w[0] != "point" || !wholeNumber(w[1], &c.captures[i].x) ||
            !wholeNumber(w[2], &c.captures[i].y) || !realNumber(w[3], &c.targets[i].u) ||
            !realNumber(w[4], &c.targets[i].v))
            return fail(2 + i, "expected 'point X Y U V'");
    }
    for (size_t i = 6; i < lines.size(); i++) {
        const std::vector<std::string_view>& w = lines[i];
        CameraPixel light;
        if (w.size() != 3 || w[0] != "light" || !wholeNumber(w[1], &light.x) ||
            !wholeNumber(w[2], &light.y))
            return fail(i, "expected 'light X Y'");
        c.lights.push_back(light);
    }
    const std::string wrong = problemWith(c);
    if (!wrong.empty()) {
        *problem = wrong;
        return std::nullopt;
    }
    return c;
}

bool writeCalibration(const std::string& path, const StoredCalibration& calibration,
                      std::string* error) {
    const std::string wrong = problemWith(calibration);
    if (!wrong.empty()) {
        *error = wrong;
        return false;
    }
    const std::string text = formatCalibration(calibration);
    return writeWholeFile(
        path,
        [&text](std::FILE* stream, std::string* why) {
            errno = 0;
            if (std::fwrite(text.data(), 1, text.size(), stream) == text.size()) return true;
            *why = std::strerror(errno != 0 ? errno : EIO);
            return false;
        },
        error);
}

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
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        read.problem = "it is not a file";
    } else {
        // One byte past the limit is enough to tell a file that is too large.
        text.resize(kMaxFileSize + 1);
        size_t got = 0;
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
    if (read.problem.empty()) read.calibration = parseCalibration(text, &read.problem);
    return read;
}

}  // namespace vantrel
