// The real program in a real window: under an X server of its own (Xvfb), driven by X input
// events (xdotool), checked by screenshots of the window (ImageMagick's import).
//
// It calibrates by clicking the four targets, draws a stroke, taps the colour arrow, checks the
// window's pixels against the canvas at the window's scale, closes the window, and replays the
// recording it made headless to the same picture.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "close_window.h"
#include "harness.h"
#include "host/calibration_judge.h"
#include "input/key_bindings.h"
#include "video/letterbox.h"
#include "video/rgb565.h"
#include "video/text_overlay.h"
#include "watch/system_watch.h"
#include "x_server.h"

#ifndef VANTREL_BIN
#error "VANTREL_BIN must name the program under test"
#endif

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kScale = 2;
// Generous: an ASan build under a busy CI machine, drawing through a software GL.
constexpr auto kEventTimeout = 60s;

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const { return &rgb[static_cast<size_t>(y * w + x) * 3]; }
};

std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Reads a binary PPM (8 or 16 bits a channel) from a command's output.
std::optional<Image> readPpm(const std::string& command) {
    FILE* f = popen(command.c_str(), "r");
    if (f == nullptr) return std::nullopt;
    Image img;
    int maxval = 0;
    const bool header = std::fscanf(f, "P6 %d %d %d", &img.w, &img.h, &maxval) == 3 &&
                        std::fgetc(f) != EOF && img.w > 0 && img.h > 0 && maxval > 0;
    bool ok = header;
    if (ok) {
        const size_t n = static_cast<size_t>(img.w) * static_cast<size_t>(img.h) * 3;
        const size_t bytes = maxval > 255 ? 2 : 1;
        std::vector<unsigned char> raw(n * bytes);
        ok = std::fread(raw.data(), 1, raw.size(), f) == raw.size();
        img.rgb.resize(n);
        for (size_t i = 0; ok && i < n; i++)
            img.rgb[i] =
                bytes == 2 ? raw[2 * i] : static_cast<unsigned char>(raw[i] * 255 / maxval);
    }
    const int status = pclose(f);
    if (!ok || status != 0) return std::nullopt;
    return img;
}

bool run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

std::string output(const std::string& command) {
    std::string out;
    FILE* f = popen(command.c_str(), "r");
    if (f == nullptr) return out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, f) != nullptr) out += buf;
    pclose(f);
    return out;
}

struct Rgb {
    int r, g, b;
};

Rgb rgbOf(u16 c) {
    u8 v[3];
    vantrel::rgb565ToRgb8(c, v);
    return {v[0], v[1], v[2]};
}

// Renderers widen 5 and 6 bits to 8 in slightly different ways.
bool near(const unsigned char* px, Rgb want) {
    return std::abs(px[0] - want.r) <= 3 && std::abs(px[1] - want.g) <= 3 &&
           std::abs(px[2] - want.b) <= 3;
}

// The calibration's targets, in canvas pixels.
const int kTargets[4][2] = {{64, 48}, {576, 48}, {64, 432}, {576, 432}};

const u16 kBlack = 0x0000, kWhite = 0xffff, kGolden = 0xff00, kGreen = 0x0ff0, kCyan = 0x0fff,
          kRed = 0xf000;

// The window's own lines as it should draw them in a window of w x h: where, and their pixels.
struct Said {
    vantrel::TextArea area{};
    std::vector<unsigned char> rgb;  // area.w x area.h, row by row
};

Said said(const std::vector<std::string>& lines, int w, int h) {
    const vantrel::GlyphTable font = vantrel::systemFont();
    const std::optional<vantrel::TextOverlay> o =
        vantrel::layOutText(lines, w, h, vantrel::letterbox(w, h), font.width, font.height);
    Said out;
    if (!o) return out;
    out.area = o->area;
    const std::vector<u32> pixels = vantrel::drawText(*o, font);
    const int textureWidth = o->area.w / o->scale;
    for (int y = 0; y < o->area.h; y++)
        for (int x = 0; x < o->area.w; x++) {
            const u32 p = pixels[static_cast<size_t>(y / o->scale * textureWidth + x / o->scale)];
            for (int shift : {16, 8, 0}) out.rgb.push_back(static_cast<unsigned char>(p >> shift));
        }
    return out;
}

class WindowSession : public ::testing::Test {
   protected:
    // The X screen, and where the window and the picture in it lie (the window at scale 2
    // unless a fixture says otherwise).
    std::string screen = "1600x1200";
    static inline int windowW = 640 * kScale, windowH = 480 * kScale;
    static inline vantrel::Letterbox box{0, 0, 640 * kScale, 480 * kScale};

    std::filesystem::path dir;
    std::optional<Child> xvfb;
    std::optional<Child> program;
    std::string display;
    std::string window;  // the X window id, in decimal
    Image lastShot;

    void SetUp() override {
        windowW = 640 * kScale;
        windowH = 480 * kScale;
        box = vantrel::letterbox(windowW, windowH);
        for (const char* tool : {"Xvfb", "xdotool", "import", "convert"})
            ASSERT_TRUE(run(std::string("command -v ") + tool + " >/dev/null"))
                << tool << " is missing; `make deps` installs it";
        char tmpl[] = "/tmp/vantrel-window-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        startXvfb();
    }

    void TearDown() override {
        // What the window showed last, for whoever reads the failure.
        if (HasFailure() && lastShot.w > 0) {
            const std::string path =
                (std::filesystem::current_path() / "window-failure.ppm").string();
            if (FILE* f = std::fopen(path.c_str(), "wb")) {
                std::fprintf(f, "P6\n%d %d\n255\n", lastShot.w, lastShot.h);
                std::fwrite(lastShot.rgb.data(), 1, lastShot.rgb.size(), f);
                std::fclose(f);
                std::fprintf(stderr, "The window's last screenshot is in %s\n", path.c_str());
            }
        }
        program.reset();
        xvfb.reset();
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    void startXvfb() {
        display = startXServer(screen + "x24", &xvfb);
        ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    }

    std::vector<std::string> programEnv() const {
        std::string asan = "ASAN_OPTIONS=";
        if (const char* a = std::getenv("ASAN_OPTIONS")) asan += std::string(a) + ":";
        // The display libraries keep a few allocations to the end and unload before the leak
        // check can name them; everything else ASan checks stays on.
        asan += "detect_leaks=0";
        // The user's folders are the test's own, for the pictures and calibrations kept.
        const std::string home = (dir / "home").string();
        return {"DISPLAY=" + display,
                "SDL_VIDEODRIVER=x11",
                asan,
                "HOME=" + home,
                "XDG_CONFIG_HOME=" + home + "/.config",
                "XDG_STATE_HOME=" + home + "/.local/state"};
    }

    // The program's window, once it has appeared: its title is "Vantrel", then what it says.
    std::string findWindow() const {
        const std::string found =
            output("timeout 60 xdotool search --sync --name '^Vantrel( |$)' 2>/dev/null");
        return found.substr(0, found.find('\n'));
    }

    std::string windowName() const {
        const std::string name = output("xdotool getwindowname " + window + " 2>/dev/null");
        return name.substr(0, name.find('\n'));
    }

    // Polls until `ok` holds, or the timeout.
    static bool waitFor(const std::function<bool()>& ok) {
        const auto until = Clock::now() + kEventTimeout;
        while (Clock::now() < until) {
            if (ok()) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    std::optional<Image> shot() const {
        return readPpm("import -display " + display + " -window " + window + " -depth 8 ppm:-");
    }

    // Polls screenshots until `ok` holds for one; the last one is left in *last.
    bool waitForPicture(const std::function<bool(const Image&)>& ok, Image* last = nullptr) {
        const auto until = Clock::now() + kEventTimeout;
        while (Clock::now() < until) {
            if (std::optional<Image> img = shot()) {
                const bool good = img->w == windowW && img->h == windowH && ok(*img);
                lastShot = *img;
                if (last != nullptr) *last = *img;
                if (good) return true;
            }
            if (program && program->wait(0ms)) return false;  // it ended
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    // Where canvas pixel (x, y) shows in the window: the middle of its block.
    static int windowX(int x) { return box.x + (2 * x + 1) * box.w / (2 * 640); }
    static int windowY(int y) { return box.y + (2 * y + 1) * box.h / (2 * 480); }
    static const unsigned char* canvas(const Image& img, int x, int y) {
        return img.at(windowX(x), windowY(y));
    }
    static bool canvasIs(const Image& img, int x, int y, u16 color) {
        return near(canvas(img, x, y), rgbOf(color));
    }
    static bool anyIn(const Image& img, int x0, int y0, int x1, int y1, u16 color) {
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++)
                if (canvasIs(img, x, y, color)) return true;
        return false;
    }

    // A on the keyboard, until the calibration screen shows with the first target golden.
    void startCalibration() {
        xdo("windowfocus " + window);
        bool calibrating = false;
        for (int attempt = 0; attempt < 3 && !calibrating; attempt++) {
            xdo("key a");
            calibrating =
                waitForPicture([](const Image& i) { return canvasIs(i, 64, 48, kGolden); });
        }
        ASSERT_TRUE(calibrating) << "A did not start the calibration";
    }

    // Whether the window shows `s` where it says it, pixel for pixel.
    static bool shows(const Image& img, const Said& s) {
        if (s.rgb.empty()) return false;
        const size_t row = static_cast<size_t>(s.area.w) * 3;
        for (int y = 0; y < s.area.h; y++)
            if (std::memcmp(img.at(s.area.x, s.area.y + y), &s.rgb[static_cast<size_t>(y) * row],
                            row) != 0)
                return false;
        return true;
    }
    // Whether two shots of the window are the same outside `area`.
    static bool sameOutside(const Image& a, const Image& b, const vantrel::TextArea& area) {
        for (int y = 0; y < a.h; y++)
            for (int x = 0; x < a.w; x++) {
                const bool inside =
                    x >= area.x && x < area.x + area.w && y >= area.y && y < area.y + area.h;
                if (!inside && std::memcmp(a.at(x, y), b.at(x, y), 3) != 0) return false;
            }
        return true;
    }

    void xdo(const std::string& args) { ASSERT_TRUE(run("xdotool " + args)) << "xdotool " << args; }
    // Moves the pointer onto canvas pixel (x, y): the middle of its block in the window.
    void pointAt(int x, int y) {
        xdo("mousemove --window " + window + " " + std::to_string(windowX(x)) + " " +
            std::to_string(windowY(y)));
    }
};

TEST_F(WindowSession, CalibrateDrawTapAndCloseWithAMouse) {
    // The desktop names the Pictures folder.
    std::filesystem::create_directories(dir / "home/.config");
    std::FILE* userDirs = std::fopen((dir / "home/.config/user-dirs.dirs").c_str(), "w");
    ASSERT_NE(userDirs, nullptr);
    std::fputs("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", userDirs);
    std::fclose(userDirs);
    const std::string record = (dir / "session.vscript").string();
    const std::string finalPng = (dir / "final.png").string();
    program.emplace(std::vector<std::string>{VANTREL_BIN, "--scale", std::to_string(kScale),
                                             "--record", record, "--screenshot", finalPng},
                    programEnv());

    window = findWindow();
    ASSERT_FALSE(window.empty()) << "no window appeared";

    // The title screen, at 1280 x 960 (the screen is large enough for scale 2).
    Image img;
    ASSERT_TRUE(waitForPicture(
        [](const Image& i) { return canvasIs(i, 0, 0, kWhite) && canvasIs(i, 639, 479, kWhite); },
        &img))
        << "no title screen; last shot " << img.w << "x" << img.h;

    startCalibration();
    if (HasFatalFailure()) return;

    // Touch each target: hold until the camera panel shows the pen, then lift.
    for (int i = 0; i < 4; i++) {
        pointAt(kTargets[i][0], kTargets[i][1]);
        xdo("mousedown 1");
        ASSERT_TRUE(waitForPicture([](const Image& s) {
            return anyIn(s, 100, 164, 228, 292, kCyan);
        })) << "the camera did not see the pen on target "
            << i;
        xdo("mouseup 1");
        if (i < 3) {
            ASSERT_TRUE(waitForPicture([&](const Image& s) {
                return canvasIs(s, kTargets[i][0], kTargets[i][1], kGreen);
            })) << "target "
                << i << " was not taken";
        }
    }
    // The drawing screen: white where the camera panel was, the control bar at the bottom.
    ASSERT_TRUE(waitForPicture([](const Image& s) {
        return canvasIs(s, 150, 200, kWhite) && canvasIs(s, 15, 420, kBlack) &&
               canvasIs(s, 50, 435, kBlack);
    })) << "no drawing screen after the fourth target";

    // A stroke along row 200 from column 200 to 440.
    pointAt(200, 200);
    xdo("mousedown 1");
    ASSERT_TRUE(waitForPicture([](const Image& s) { return anyIn(s, 197, 197, 203, 203, kBlack); }))
        << "the stroke did not start";
    for (int x = 204; x <= 440; x += 4) {
        pointAt(x, 200);
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(waitForPicture([](const Image& s) { return anyIn(s, 437, 197, 443, 203, kBlack); }))
        << "the stroke did not reach its end";
    xdo("mouseup 1");

    // Tap the colour arrow on the right of the swatch, a long touch: black becomes red. The
    // calibration's judgement goes from over the picture's bottom edge in its time.
    pointAt(75, 435);
    xdo("mousedown 1");
    std::this_thread::sleep_for(1s);
    xdo("mouseup 1");
    ASSERT_TRUE(waitForPicture(
        [](const Image& s) { return canvasIs(s, 50, 435, kRed) && canvasIs(s, 5, 479, kWhite); },
        &img))
        << "the tap did not change the colour";

    // Nearest-neighbour at scale 2: every 2 x 2 block of the window is one colour.
    for (int y = 0; y < img.h; y += kScale)
        for (int x = 0; x < img.w; x += kScale)
            for (int dy = 0; dy < kScale; dy++)
                for (int dx = 0; dx < kScale; dx++)
                    ASSERT_EQ(std::memcmp(img.at(x + dx, y + dy), img.at(x, y), 3), 0)
                        << "block at " << x << "," << y;

    // The control bar: the swatch box's outline, its white ring, the red swatch, the arrows,
    // the thin-line tool icon.
    for (int t = 0; t <= 30; t++) {
        EXPECT_TRUE(canvasIs(img, 35 + t, 420, kBlack) && canvasIs(img, 35 + t, 450, kBlack)) << t;
        EXPECT_TRUE(canvasIs(img, 35, 420 + t, kBlack) && canvasIs(img, 65, 420 + t, kBlack)) << t;
    }
    for (int y = 421; y <= 449; y++)
        for (int x = 36; x <= 64; x++) {
            const bool swatch = x >= 38 && x <= 62 && y >= 423 && y <= 447;
            EXPECT_TRUE(canvasIs(img, x, y, swatch ? kRed : kWhite)) << x << "," << y;
        }
    const std::pair<int, int> inked[] = {{65, 420},  {85, 435},  {65, 450},  {15, 435},
                                         {35, 420},  {120, 425}, {127, 432}, {135, 440},
                                         {145, 420}, {165, 435}};
    for (const auto& [x, y] : inked) EXPECT_TRUE(canvasIs(img, x, y, kBlack)) << x << "," << y;

    // The stroke: black in every column it crossed, within a pixel or two of row 200 (the
    // calibration rounds), and nothing drawn away from it.
    for (int x = 202; x <= 438; x++) {
        EXPECT_TRUE(anyIn(img, x, 198, x, 202, kBlack)) << "no stroke in column " << x;
        EXPECT_TRUE(canvasIs(img, x, 195, kWhite) && canvasIs(img, x, 205, kWhite)) << x;
    }
    for (int y = 0; y < 410; y += 3)
        for (int x = 0; x < 640; x += 3)
            if (y < 195 || y > 205 || x < 195 || x > 445) {
                EXPECT_TRUE(canvasIs(img, x, y, kWhite)) << x << "," << y;
            }

    // Closing the window ends the program like the restart request: status 0, the picture on
    // show and the recording written.
    ASSERT_TRUE(closeWindow(display, std::stoul(window)));
    const std::optional<int> status = program->wait(kEventTimeout);
    ASSERT_TRUE(status) << "the program did not end when its window was closed";
    EXPECT_EQ(*status, 0);

    const std::optional<Image> last =
        readPpm("convert " + shellQuote(finalPng) + " -depth 8 ppm:-");
    ASSERT_TRUE(last) << "no screenshot written";
    ASSERT_EQ(last->w, 640);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            const unsigned char* want = last->at(x, y);
            ASSERT_TRUE(near(canvas(img, x, y), {want[0], want[1], want[2]}))
                << "the window differs from the canvas at " << x << "," << y;
        }

    // The drawing was saved as the window closed, into the Pictures folder's Vantrel folder,
    // and the calibration kept in the state folder.
    std::vector<std::filesystem::path> saved;
    for (const auto& e : std::filesystem::directory_iterator(dir / "home/Bilder/Vantrel"))
        saved.push_back(e.path());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(output("cmp " + shellQuote(saved[0].string()) + " " + shellQuote(finalPng) +
                     " && echo same"),
              "same\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "home/.local/state/vantrel/calibration"));

    // The recording replays headless to the same picture.
    const std::string replayPng = (dir / "replay.png").string();
    Child replay({VANTREL_BIN, "--headless", "--script", record, "--screenshot", replayPng},
                 programEnv());
    const std::optional<int> replayed = replay.wait(kEventTimeout);
    ASSERT_TRUE(replayed);
    ASSERT_EQ(*replayed, 0);
    const std::optional<Image> again =
        readPpm("convert " + shellQuote(replayPng) + " -depth 8 ppm:-");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->rgb, last->rgb) << "the replay ends on another picture";
}

// The window changes nothing in how a session ends: SDL's own handlers are off, and the
// program's turn SIGHUP in a live session into a normal end and SIGTERM in a scripted one
// into the shell's status; the work is written either way. The title says when a calibration
// cannot draw.
TEST_F(WindowSession, SignalsEndAWindowedSessionAsAHeadlessOne) {
    const std::string record = (dir / "live.vscript").string();
    const std::string livePng = (dir / "live.png").string();
    program.emplace(std::vector<std::string>{VANTREL_BIN, "--input", "sim", "--record", record,
                                             "--screenshot", livePng},
                    programEnv());
    window = findWindow();
    ASSERT_FALSE(window.empty()) << "no window appeared";
    ASSERT_TRUE(waitForPicture([](const Image& i) { return canvasIs(i, 0, 0, kWhite); }))
        << "no title screen";
    kill(program->pid(), SIGHUP);
    std::optional<int> status = program->wait(kEventTimeout);
    ASSERT_TRUE(status) << "SIGHUP did not end the session";
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(std::filesystem::exists(livePng));
    EXPECT_TRUE(std::filesystem::exists(record));
    program.reset();

    // Touches 1 and 3 at one spot, then a script that would run for a very long time.
    std::string script = "remote 0 on\nremote 1 on\ndots 1 960,40\nframe\npress 0 A\nframe\n";
    for (const char* touch : {"128,96", "896,96", "128,96", "896,672"})
        script += std::string("dots 1 960,40 ") + touch + "\nframe\ndots 1 960,40\nframe\n";
    script += "frame 100000000\n";
    const std::string scriptPath = (dir / "degenerate.vscript").string();
    if (FILE* f = std::fopen(scriptPath.c_str(), "w")) {
        std::fputs(script.c_str(), f);
        std::fclose(f);
    }
    const std::string scriptedPng = (dir / "scripted.png").string();
    program.emplace(
        std::vector<std::string>{VANTREL_BIN, "--script", scriptPath, "--screenshot", scriptedPng},
        programEnv());
    const std::string warned =
        output("timeout 60 xdotool search --sync --name 'calibration cannot draw' 2>/dev/null");
    EXPECT_FALSE(warned.empty()) << "the title did not say that the calibration cannot draw";
    kill(program->pid(), SIGTERM);
    status = program->wait(kEventTimeout);
    ASSERT_TRUE(status) << "SIGTERM did not end the scripted session";
    EXPECT_EQ(*status, 128 + SIGTERM);
    EXPECT_TRUE(std::filesystem::exists(scriptedPng));
}

}  // namespace

namespace {

// Writes a script and returns its path.
std::string writeScript(const std::filesystem::path& dir, const std::string& name,
                        const std::string& text) {
    const std::string path = (dir / name).string();
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return path;
    std::fputs(text.c_str(), f);
    std::fclose(f);
    return path;
}

// The title, and a drawing with a line in each of the twelve colours.
std::string titleScript() {
    return "remote 0 on\nremote 1 on\nframe 3\n";
}

std::string paletteScript() {
    std::string s = e2e::calibrateScript();
    const auto tap = [](int x, int y) {
        return e2e::penAtPixel(x, y) + "frame 2\n" + e2e::penOff() + "frame\n";
    };
    for (int colour = 0; colour < 12; colour++) {
        if (colour > 0) s += tap(75, 435);  // the next colour
        const int y = 20 + 30 * colour;
        for (int x = 100; x <= 600; x += 50) s += e2e::penAtPixel(x, y) + "frame\n";
        s += e2e::penOff() + "frame\n";
    }
    return s;
}

}  // namespace

// A display that goes away (the X server ended under the session: a log-out, a crash) ends it as
// a signal does: the frame under way finished, the board saved, the screenshot and the
// recording written, a message, status 1.
TEST_F(WindowSession, ALostDisplayEndsTheSessionAsASignalDoes) {
    const std::string saves = (dir / "saves").string();
    const std::string record = (dir / "rec.vscript").string();
    const std::string endPng = (dir / "end.png").string();
    const std::string errors = (dir / "errors.txt").string();
    // Calibrated, and the pen held down in the middle of a stroke for as long as it takes.
    const std::string script = writeScript(dir, "stroke.vscript",
                                           e2e::calibrateScript() + e2e::penAtPixel(200, 200) +
                                               "frame\n" + e2e::penAtPixel(300, 240) + "frame\n" +
                                               e2e::penAtPixel(400, 260) + "frame 100000000\n");
    program.emplace(
        std::vector<std::string>{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>" + shellQuote(errors),
                                 VANTREL_BIN, "--scale", std::to_string(kScale), "--script", script,
                                 "--save-dir", saves, "--record", record, "--screenshot", endPng},
        programEnv());
    window = findWindow();
    ASSERT_FALSE(window.empty()) << "no window appeared";
    // The drawing screen (its control bar, white beside it), with the stroke's second segment.
    ASSERT_TRUE(waitForPicture([](const Image& i) {
        return canvasIs(i, 15, 420, kBlack) && canvasIs(i, 150, 200, kWhite) &&
               anyIn(i, 348, 247, 352, 253, kBlack);
    })) << "the stroke was not drawn";

    kill(xvfb->pid(), SIGKILL);
    ASSERT_TRUE(xvfb->wait(kEventTimeout));
    const std::optional<int> status = program->wait(kEventTimeout);
    ASSERT_TRUE(status) << "the program did not end when its display went away";
    EXPECT_EQ(*status, 1);
    const std::string said = output("cat " + shellQuote(errors));
    EXPECT_NE(said.find("vantrel: lost the display " + display + " (its X server ended)"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("X connection"), std::string::npos) << said;

    // The board as it was, saved; the screenshot of the last frame; a recording that replays
    // to it.
    std::vector<std::string> saved;
    std::error_code ignored;
    for (const auto& e : std::filesystem::directory_iterator(saves, ignored))
        saved.push_back(e.path().string());
    ASSERT_EQ(saved.size(), 1u) << said;
    EXPECT_EQ(output("cmp " + shellQuote(saved[0]) + " " + shellQuote(endPng) + " && echo same"),
              "same\n");
    const std::string replayPng = (dir / "replay.png").string();
    Child replay({VANTREL_BIN, "--headless", "--script", record, "--screenshot", replayPng},
                 programEnv());
    const std::optional<int> replayed = replay.wait(kEventTimeout);
    ASSERT_TRUE(replayed);
    EXPECT_EQ(*replayed, 0);
    EXPECT_EQ(output("cmp " + shellQuote(replayPng) + " " + shellQuote(endPng) + " && echo same"),
              "same\n");
}

// The window's pixels are the PNG's, exactly: the texture is widened the way the PNG files
// are, and nothing converts it again.
TEST_F(WindowSession, ThePicturesColoursAreThePngsExactly) {
    for (const auto& [name, script] :
         {std::pair{"title", titleScript()}, std::pair{"palette", paletteScript()}}) {
        SCOPED_TRACE(name);
        // The picture as the headless program writes it at the script's end...
        const std::string headless = writeScript(dir, std::string(name) + ".vscript", script);
        const std::string expectedPng = (dir / (std::string(name) + ".png")).string();
        Child reference(
            {VANTREL_BIN, "--headless", "--script", headless, "--screenshot", expectedPng},
            programEnv());
        const std::optional<int> done = reference.wait(kEventTimeout);
        ASSERT_TRUE(done && *done == 0);
        const std::optional<Image> expected =
            readPpm("convert " + shellQuote(expectedPng) + " -depth 8 ppm:-");
        ASSERT_TRUE(expected);

        // ... and in the window, where the same script then holds the last picture.
        const std::string held =
            writeScript(dir, std::string(name) + "-held.vscript", script + "frame 1000000\n");
        program.emplace(std::vector<std::string>{VANTREL_BIN, "--scale", std::to_string(kScale),
                                                 "--script", held},
                        programEnv());
        window = findWindow();
        ASSERT_FALSE(window.empty()) << "no window appeared";
        const auto same = [&expected](const Image& img) {
            for (int y = 0; y < 480; y++)
                for (int x = 0; x < 640; x++)
                    if (std::memcmp(canvas(img, x, y), expected->at(x, y), 3) != 0) return false;
            return true;
        };
        Image img;
        EXPECT_TRUE(waitForPicture(same, &img))
            << "the window never showed the PNG's colours exactly";
        if (HasFailure()) {
            for (int y = 0; y < 480; y++)
                for (int x = 0; x < 640; x++)
                    if (std::memcmp(canvas(img, x, y), expected->at(x, y), 3) != 0) {
                        const unsigned char* got = canvas(img, x, y);
                        const unsigned char* want = expected->at(x, y);
                        ADD_FAILURE()
                            << "first difference at " << x << "," << y << ": " << int(got[0]) << ","
                            << int(got[1]) << "," << int(got[2]) << " for " << int(want[0]) << ","
                            << int(want[1]) << "," << int(want[2]);
                        y = 480;
                        break;
                    }
        }
        ASSERT_TRUE(closeWindow(display, std::stoul(window)));
        ASSERT_TRUE(program->wait(kEventTimeout));
        program.reset();
    }
}

// Ctrl+S saves the board into --save-dir and the title says so; C on the title screen comes back
// to the calibration that session kept.
TEST_F(WindowSession, CtrlSSavesTheBoardAndCComesBackToTheCalibration) {
    const std::string saves = (dir / "saves").string();
    const std::string calibration = (dir / "calibration").string();
    const std::string drawn =
        writeScript(dir, "drawn.vscript",
                    e2e::calibrateScript() + e2e::penAtPixel(200, 200) + "frame\n" +
                        e2e::penAtPixel(400, 260) + "frame\n" + e2e::penOff() + "frame 1000000\n");
    program.emplace(
        std::vector<std::string>{VANTREL_BIN, "--scale", std::to_string(kScale), "--script", drawn,
                                 "--save-dir", saves, "--calibration", calibration},
        programEnv());
    window = findWindow();
    ASSERT_FALSE(window.empty()) << "no window appeared";
    // The calibration's judgement shows over the picture's bottom edge for a few seconds.
    Image quiet;
    ASSERT_TRUE(waitForPicture(
        [](const Image& i) {
            return anyIn(i, 298, 225, 302, 235, kBlack) && canvasIs(i, 5, 479, kWhite);
        },
        &quiet))
        << "the stroke was not drawn, or the calibration's judgement did not go";

    xdo("windowfocus " + window);
    const auto savedNames = [&saves] {
        std::vector<std::string> names;
        std::error_code ignored;
        // A picture being written is a hidden temporary until it is complete.
        for (const auto& e : std::filesystem::directory_iterator(saves, ignored))
            if (e.path().filename().string()[0] != '.')
                names.push_back(e.path().filename().string());
        return names;
    };
    bool saved = false;
    for (int attempt = 0; attempt < 3 && !saved; attempt++) {
        xdo("key ctrl+s");
        saved = waitFor([&] { return !savedNames().empty(); });
    }
    ASSERT_TRUE(saved) << "Ctrl+S saved nothing into " << saves;
    const std::string name = savedNames().front();
    EXPECT_TRUE(waitFor([&] { return windowName() == "Vantrel - Saved " + name; }))
        << "the title says " << windowName();
    // In the window too: a strip over the picture's bottom edge, for a few seconds.
    const Said savedLine = said({"Saved " + name}, windowW, windowH);
    Image shown;
    EXPECT_TRUE(waitForPicture([&](const Image& i) { return shows(i, savedLine); }, &shown))
        << "the window does not say Saved " << name;
    EXPECT_EQ(savedLine.area.y + savedLine.area.h, windowH);
    EXPECT_TRUE(sameOutside(shown, quiet, savedLine.area)) << "drawn anywhere but the strip";
    EXPECT_TRUE(waitForPicture([&](const Image& i) { return i.rgb == quiet.rgb; }))
        << "the message stays";
    ASSERT_TRUE(closeWindow(display, std::stoul(window)));
    ASSERT_TRUE(program->wait(kEventTimeout));
    program.reset();
    EXPECT_EQ(savedNames().size(), 1u) << "nothing new was drawn, so closing saves no copy";
    ASSERT_TRUE(std::filesystem::exists(calibration));

    // A new session on the title screen: C opens the drawing screen with that calibration.
    const std::string title = writeScript(
        dir, "title.vscript", "remote 0 on\nremote 1 on\n" + e2e::penOff() + "frame 1000000\n");
    program.emplace(std::vector<std::string>{VANTREL_BIN, "--scale", std::to_string(kScale),
                                             "--script", title, "--calibration", calibration},
                    programEnv());
    window = findWindow();
    ASSERT_FALSE(window.empty()) << "no window appeared";
    ASSERT_TRUE(waitForPicture([](const Image& i) { return canvasIs(i, 15, 420, kWhite); }))
        << "no title screen";
    xdo("windowfocus " + window);
    bool drawing = false;
    for (int attempt = 0; attempt < 3 && !drawing; attempt++) {
        xdo("key c");
        drawing = waitForPicture([](const Image& i) {
            return canvasIs(i, 15, 420, kBlack) && canvasIs(i, 50, 435, kBlack) &&
                   canvasIs(i, 100, 100, kWhite);
        });
    }
    EXPECT_TRUE(drawing) << "C did not open the drawing screen";
    ASSERT_TRUE(closeWindow(display, std::stoul(window)));
    ASSERT_TRUE(program->wait(kEventTimeout));
    program.reset();
}

namespace {

// Full screen on a 16:9 display, as on a TV: black bars either side of the picture, and no
// title bar to read. X has no full screen of its own, so a window manager runs (evilwm).
class FullScreenSession : public WindowSession {
   protected:
    std::optional<Child> manager;
    std::string errPath;

    void SetUp() override {
        screen = "1920x1080";
        WindowSession::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(run("command -v evilwm >/dev/null")) << "evilwm is missing; `make deps`";
        windowW = 1920;
        windowH = 1080;
        box = vantrel::letterbox(windowW, windowH);
        manager.emplace(std::vector<std::string>{"evilwm", "-fn", "fixed", "-bw", "0"},
                        std::vector<std::string>{"DISPLAY=" + display});
        ASSERT_TRUE(waitFor([this] { return windowManagerRuns(display); }))
            << "the window manager did not start";
        errPath = (dir / "err.txt").string();
    }
    void TearDown() override {
        program.reset();
        manager.reset();
        WindowSession::TearDown();
    }

    // Starts the program in full screen with `args`, and waits for its window to fill the
    // screen.
    void start(std::vector<std::string> args) {
        args.insert(args.begin(), {VANTREL_BIN, "--fullscreen"});
        program.emplace(args, programEnv(), errPath);
        window = findWindow();
        ASSERT_FALSE(window.empty()) << "no window appeared";
        ASSERT_TRUE(waitFor([this] {
            return output("xdotool getwindowgeometry " + window).find("Geometry: 1920x1080") !=
                   std::string::npos;
        })) << "the window did not go full screen";
    }

    // The black bars either side, as they are with nothing to say.
    static bool barsBlack(const Image& img) {
        for (int y = 0; y < img.h; y++)
            for (int x = 0; x < img.w; x++) {
                if (x == box.x) x = box.x + box.w;
                const unsigned char* p = img.at(x, y);
                if (p[0] != 0 || p[1] != 0 || p[2] != 0) return false;
            }
        return true;
    }

    // The picture's pixels in the window, exactly those of the PNG at `path`.
    ::testing::AssertionResult pictureIs(const Image& img, const std::string& path) const {
        const std::optional<Image> png = readPpm("convert " + shellQuote(path) + " -depth 8 ppm:-");
        if (!png || png->w != 640 || png->h != 480)
            return ::testing::AssertionFailure() << "cannot read " << path;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++)
                if (std::memcmp(canvas(img, x, y), png->at(x, y), 3) != 0)
                    return ::testing::AssertionFailure()
                           << "the window differs from " << path << " at " << x << "," << y;
        return ::testing::AssertionSuccess();
    }

    void closeAndWait() {
        ASSERT_TRUE(closeWindow(display, std::stoul(window)));
        const std::optional<int> status = program->wait(kEventTimeout);
        ASSERT_TRUE(status) << "the program did not end when its window was closed";
        EXPECT_EQ(*status, 0);
    }
};

// Ctrl+S: "Saved NAME" in the bar beside the picture for a few seconds, and then nothing;
// the saved picture and the screenshot are the system's, without it.
TEST_F(FullScreenSession, CtrlSShowsSavedInTheWindowAndThePicturesStayTheSystems) {
    const std::string saves = (dir / "saves").string();
    const std::string finalPng = (dir / "final.png").string();
    const std::string drawn =
        writeScript(dir, "drawn.vscript",
                    e2e::calibrateScript() + e2e::penAtPixel(200, 200) + "frame\n" +
                        e2e::penAtPixel(400, 260) + "frame\n" + e2e::penOff() + "frame 1000000\n");
    start({"--script", drawn, "--save-dir", saves, "--screenshot", finalPng});
    Image quiet;
    ASSERT_TRUE(waitForPicture(
        // The board's white too: a window not yet drawn is black all over.
        [](const Image& i) {
            return canvasIs(i, 0, 0, kWhite) && anyIn(i, 298, 225, 302, 235, kBlack) &&
                   barsBlack(i);
        },
        &quiet))
        << "the stroke was not drawn, or the calibration's judgement did not go";

    xdo("windowfocus " + window);
    std::string name;
    for (int attempt = 0; attempt < 3 && name.empty(); attempt++) {
        xdo("key ctrl+s");
        waitFor([&] {
            std::error_code ignored;
            for (const auto& e : std::filesystem::directory_iterator(saves, ignored))
                if (e.path().filename().string()[0] != '.') name = e.path().filename().string();
            return !name.empty();
        });
    }
    ASSERT_FALSE(name.empty()) << "Ctrl+S saved nothing into " << saves;
    const Said savedLine = said({"Saved " + name}, windowW, windowH);
    ASSERT_GE(savedLine.area.x, box.x + box.w) << "in the bar right of the picture";
    Image shown;
    EXPECT_TRUE(waitForPicture([&](const Image& i) { return shows(i, savedLine); }, &shown))
        << "the window does not say Saved " << name;
    EXPECT_TRUE(sameOutside(shown, quiet, savedLine.area)) << "drawn anywhere but its place";
    Image gone;
    EXPECT_TRUE(waitForPicture([&](const Image& i) { return barsBlack(i); }, &gone))
        << "the message stays";
    EXPECT_EQ(gone.rgb, quiet.rgb);

    closeAndWait();
    EXPECT_TRUE(pictureIs(quiet, finalPng)) << "with nothing to say, the window is the picture";
    EXPECT_EQ(output("cmp " + shellQuote(saves + "/" + name) + " " + shellQuote(finalPng) +
                     " && echo same"),
              "same\n")
        << "the save is the screenshot, the system's picture";
}

// ? shows the key table, from the key bindings, beside the picture until pressed again (a
// message comes and goes under it meanwhile); the title says so.
TEST_F(FullScreenSession, QuestionMarkShowsTheKeysUntilPressedAgain) {
    const std::string title =
        writeScript(dir, "title.vscript", "remote 0 on\nremote 1 on\nframe 1000000\n");
    start({"--script", title});
    // The window is made with the bare name, and given its hint once it is up.
    EXPECT_TRUE(waitFor([&] { return windowName() == "Vantrel - ? for keys"; }))
        << "the title says " << windowName();
    Image quiet;
    ASSERT_TRUE(waitForPicture([](const Image& i) { return canvasIs(i, 0, 0, kWhite); }, &quiet));
    ASSERT_TRUE(barsBlack(quiet));

    const Said keys = said(vantrel::keyTable(), windowW, windowH);
    ASSERT_FALSE(keys.rgb.empty());
    xdo("windowfocus " + window);
    bool shown = false;
    Image img;
    for (int attempt = 0; attempt < 3 && !shown; attempt++) {
        xdo("key question");
        shown = waitForPicture([&](const Image& i) { return shows(i, keys); }, &img);
    }
    ASSERT_TRUE(shown) << "? did not show the key table";
    EXPECT_TRUE(sameOutside(img, quiet, keys.area));
    // C with nothing stored says so for a few seconds, under the table, which stays.
    bool answered = false;
    for (int attempt = 0; attempt < 3 && !answered; attempt++) {
        xdo("key c");
        answered = waitForPicture([&](const Image& i) { return !shows(i, keys) && !barsBlack(i); });
    }
    ASSERT_TRUE(answered) << "C said nothing";
    EXPECT_TRUE(waitForPicture([&](const Image& i) { return shows(i, keys); }))
        << "the key table went with the message";

    xdo("key question");
    EXPECT_TRUE(waitForPicture([&](const Image& i) { return i.rgb == quiet.rgb; }))
        << "? again did not hide the key table";
    closeAndWait();
}

// A click of the simulated pen quicker than a frame is a tap: on the targets and on the
// colour arrow; the recording replays to the same picture. Standard error says who plays.
TEST_F(FullScreenSession, AClickQuickerThanAFrameOnAnArrowChangesTheColour) {
    const std::string record = (dir / "session.vscript").string();
    const std::string finalPng = (dir / "final.png").string();
    start({"--input", "sim", "--record", record, "--screenshot", finalPng});
    ASSERT_TRUE(waitForPicture([](const Image& i) { return canvasIs(i, 0, 0, kWhite); }))
        << "no title screen";
    startCalibration();
    if (HasFatalFailure()) return;

    // xdotool's click presses and lets go at once.
    for (int i = 0; i < 3; i++) {
        pointAt(kTargets[i][0], kTargets[i][1]);
        xdo("click 1");
        ASSERT_TRUE(waitForPicture([&](const Image& s) {
            return canvasIs(s, kTargets[i][0], kTargets[i][1], kGreen);
        })) << "the click on target "
            << i << " was not taken";
    }
    pointAt(kTargets[3][0], kTargets[3][1]);
    xdo("click 1");
    ASSERT_TRUE(waitForPicture([](const Image& s) {
        return canvasIs(s, 150, 200, kWhite) && canvasIs(s, 50, 435, kBlack);
    })) << "no drawing screen after the fourth click";

    pointAt(75, 435);
    xdo("click 1");
    Image img;
    ASSERT_TRUE(waitForPicture([](const Image& s) { return canvasIs(s, 50, 435, kRed); }, &img))
        << "the click did not change the colour";
    closeAndWait();
    EXPECT_TRUE(pictureIs(img, finalPng));

    const std::string replayPng = (dir / "replay.png").string();
    Child replay({VANTREL_BIN, "--headless", "--script", record, "--screenshot", replayPng},
                 programEnv(), (dir / "replay-err.txt").string());
    const std::optional<int> replayed = replay.wait(kEventTimeout);
    ASSERT_TRUE(replayed && *replayed == 0);
    EXPECT_EQ(output("cmp " + shellQuote(replayPng) + " " + shellQuote(finalPng) + " && echo same"),
              "same\n")
        << "the replay ends on another picture";

    const std::string err = output("cat " + shellQuote(errPath));
    EXPECT_EQ(err.substr(0, err.find('\n')),
              "vantrel: the mouse and keyboard play simulated Remotes (? in the window shows the "
              "keys)")
        << err;
}

// Touches out of the targets' order: the window says so beside the picture until the drawing
// screen is left (a message comes and goes meanwhile), as standard error does; the system takes
// the calibration all the same.
TEST_F(FullScreenSession, AnOutOfOrderCalibrationGetsItsWarning) {
    std::string script = "remote 0 on\nremote 1 on\n" + e2e::penOff() + "frame\npress 0 A\nframe\n";
    for (const e2e::Dot& capture :
         {e2e::Dot{128, 96}, e2e::Dot{896, 96}, e2e::Dot{896, 672}, e2e::Dot{128, 672}})
        script += e2e::penAt(capture) + "frame\n" + e2e::penOff() + "frame\n";
    const std::string finalPng = (dir / "final.png").string();
    start({"--script", writeScript(dir, "crossed.vscript", script + "frame 1000000\n"),
           "--screenshot", finalPng, "--save-dir", (dir / "saves").string()});
    const Said warning = said({vantrel::CalibrationJudge::kOutOfOrderText}, windowW, windowH);
    Image img;
    ASSERT_TRUE(waitForPicture(
        [&](const Image& i) { return canvasIs(i, 50, 435, kBlack) && shows(i, warning); }, &img))
        << "the window does not warn of the touches' order";
    EXPECT_TRUE(waitFor([&] {
        return windowName() ==
               std::string("Vantrel - ") + vantrel::CalibrationJudge::kOutOfOrderText;
    })) << "the title says "
        << windowName();
    xdo("windowfocus " + window);
    bool saving = false;
    for (int attempt = 0; attempt < 3 && !saving; attempt++) {
        xdo("key ctrl+s");
        saving = waitForPicture([&](const Image& i) { return !shows(i, warning); });
    }
    ASSERT_TRUE(saving) << "Ctrl+S said nothing";
    EXPECT_TRUE(waitForPicture([&](const Image& i) { return shows(i, warning); }))
        << "the warning went with the message";
    closeAndWait();
    EXPECT_TRUE(pictureIs(img, finalPng)) << "the drawing screen, as the system draws it";
    EXPECT_NE(output("cat " + shellQuote(errPath)).find("out of the targets' order"),
              std::string::npos);
}

}  // namespace
