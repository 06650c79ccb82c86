// End-to-end harness: runs the real executables on scripts in a temporary folder, reads the
// pictures they write, and builds the pictures the screens should show from their layout.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

constexpr uint16_t kWhite = 0xffff;
constexpr uint16_t kBlack = 0x0000;
constexpr uint16_t kGolden = 0xff00;  // the current calibration target
constexpr uint16_t kGreen = 0x0ff0;   // targets done, captures, calibrated markers
constexpr uint16_t kPale = 0xfff0;    // dots close to a static dot
constexpr uint16_t kCyan = 0x0fff;    // all other dots

// The drawing palette, by index.
extern const uint16_t kPalette[12];

// The PNG colour of a canvas word: each RGB565 channel widened by bit replication.
struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};
Rgb widen(uint16_t word);

// One folder under the system's temporary directory for one test, removed afterwards.
class TempDir {
   public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    // A path inside the folder.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

   private:
    fs::path path_;
};

// Sets an environment variable for the programs a test runs, and puts it back.
class ScopedEnv {
   public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

   private:
    const char* name_;
    std::optional<std::string> old_;
};

struct RunResult {
    int status = -1;  // the exit status, or 128 + signal when the program was killed
    std::string out;
    std::string err;
};

// Runs `exe` with `args`, its standard output and error captured; a run that outlasts the
// timeout is killed and reported as a failure of the test.
RunResult run(const std::string& exe, const std::vector<std::string>& args);

// What a run may be given beyond its arguments.
struct RunSetup {
    std::string input = "/dev/null";  // standard input
    // A signal sent once `signalWhen` exists (the program has started its session) and
    // `signalAfter` more has passed.
    int signal = 0;
    std::string signalWhen;
    std::function<bool(pid_t)> signalOnceTrue;  // and this holds of the program, when given
    std::chrono::milliseconds signalAfter{0};
    // The most bytes the program may write into one file (RLIMIT_FSIZE; a write past it fails
    // as on a full disk, with EFBIG); negative for no limit.
    long long fileSizeLimit = -1;
};
RunResult run(const std::string& exe, const std::vector<std::string>& args, const RunSetup& setup);

// Runs the commands at the same moment, each as run() does, and gives their results in order.
struct Command {
    std::string exe;
    std::vector<std::string> args;
};
std::vector<RunResult> runTogether(const std::vector<Command>& commands);

// What a run said on standard error after its first line, with which every start says who plays
// the Remotes ("vantrel: the script FILE plays the Remotes", ...).
std::string afterWhoPlays(const std::string& err);

// Writes `script` to DIR/name and runs `exe --headless --script DIR/name` plus `extra`.
RunResult runScript(const std::string& exe, const TempDir& dir, const std::string& script,
                    const std::vector<std::string>& extra = {},
                    const std::string& name = "session.vscript");

// A whole file's bytes; empty when it cannot be read.
std::string readFile(const std::string& path);

// The script line that writes the picture last presented to DIR/name.
std::string screenshot(const TempDir& dir, const std::string& name);

// A PNG as read back: 640 x 480 (or the size given) 8-bit RGB, or `error` saying why it is
// not.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    std::string error;
    bool ok() const { return error.empty(); }
    Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};
Picture readPng(const std::string& path, int width = kWidth, int height = kHeight);

// An expected picture, drawn by the rules the screens are made of.
class Canvas {
   public:
    Canvas();  // all black, as the canvas starts
    void fill(uint16_t color);
    void put(int x, int y, uint16_t color);
    uint16_t at(int x, int y) const { return words_[static_cast<size_t>(y * kWidth + x)]; }
    // A line by the kit's stepping rule, in 16-bit signed arithmetic.
    void line(int x1, int y1, int x2, int y2, uint16_t color);
    // A rectangle given by its top-left corner, vertical and then horizontal extent, both
    // ends covered; corner sums are cut to 16 bits like the kit's.
    void rect(int x, int y, int hight, int widht, uint16_t color, bool filled = true);
    // Text in 9 x 16 cells of the program's font, opaque.
    void print(int x, int y, const std::string& text, uint16_t fg = kBlack, uint16_t bg = kWhite);

   private:
    std::vector<uint16_t> words_;
};

// Parts of the picture a comparison leaves out, as inclusive pixel ranges.
struct Region {
    int x0, y0, x1, y1;
    bool contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// Compares the PNG at `path` with `expected` pixel for pixel, except inside `ignore`; a
// mismatch lists the first differing pixels with their coordinates and colours.
::testing::AssertionResult matches(const std::string& path, const Canvas& expected,
                                   const std::vector<Region>& ignore = {});
// The same comparison limited to one region.
::testing::AssertionResult matchesIn(const std::string& path, const Canvas& expected,
                                     const Region& region);
// Two PNG files show the same picture.
::testing::AssertionResult samePicture(const std::string& a, const std::string& b);

// ---- What the camera reports and how the screens draw it ----

// A camera dot slot as the script sets it; (0, 0) is an empty slot.
struct Dot {
    uint32_t x = 0;
    uint32_t y = 0;
};
// City-block closeness of two dots, the differences taken as signed 32-bit numbers.
bool isClose(const Dot& a, const Dot& b);
bool closeToAny(const Dot& d, const std::vector<Dot>& statics);
// The non-empty slots, in slot order: what the tracker records as static.
std::vector<Dot> present(const std::vector<Dot>& slots);

// A normalized point, as the calibration stores its captures.
struct Norm {
    double u = 0;
    double v = 0;
};
Norm toNorm(const Dot& camera);

// The camera panel at (x, y): black square, dot markers coloured by closeness to `statics`,
// then the capture markers.
void drawCameraPanel(Canvas& c, int x, int y, const std::vector<Dot>& slots,
                     const std::vector<Dot>& statics, const std::vector<Norm>& captures);

// The whole title screen; `camera` and `buttons` are channels. The credit block is left
// white: compare with `kCreditBlock` ignored.
Canvas titleScreen(bool alt, int camera, int buttons, bool connected);
extern const Region kCreditBlock;

Canvas testScreen(int camera, const std::vector<Dot>& slots, const std::vector<Dot>& statics,
                  const std::vector<Norm>& captures = {});

Canvas calibrationScreen(const std::vector<Dot>& slots, const std::vector<Dot>& statics,
                         const std::vector<Norm>& captures, bool tooFar = false);

// The control bar drawn over `drawing`, as each drawing frame ends.
Canvas withControlBar(const Canvas& drawing, int colorIndex, int tool);
// A fresh drawing screen: white with the control bar.
Canvas blankDrawing(int colorIndex = 0, int tool = 0);

// ---- The calibration the drawing tests use ----
//
// Captures at camera (128, 96), (896, 96), (128, 672), (896, 672), i.e. normalized
// (0.125, 0.125) ... (0.875, 0.875), against targets (0.1, 0.1) ... (0.9, 0.9): a pure scale
// about the centre by 16/15 on both axes, so a camera point (x, y) lands on screen at
//   (64 + (x - 128) * 2/3, 48 + (y - 96) * 2/3).
// The static lamp that the camera sees all along, far from every pen position used.
extern const Dot kLamp;
// Lines that connect both Remotes with the lamp in view, enter the calibration from the
// title, make the four captures, and end with the drawing screen shown.
std::string calibrateScript();
// What standard error hears of that calibration as the drawing screen opens with it.
extern const char* const kCalibrateScriptJudged;
// The camera position whose screen position lies 1/3 or 2/3 of a pixel past pixel (px, py),
// so truncation cannot be in doubt under the warp's single-precision rounding.
Dot cameraFor(int px, int py);
// The `dots 1 ...` line that shows the lamp and, if given, the pen at camera position `pen`.
std::string penAt(const Dot& pen);
std::string penAtPixel(int px, int py);
std::string penOff();

}  // namespace e2e
