/*
 * Runs the program under test as a child process and rebuilds, pixel by pixel, the screens it
 * ought to draw. A test writes a script with runScript(), which goes through run() and returns the
 * exit status and captured output; the screenshots the script asks for are then read by readPng()
 * and compared with a Canvas. The canvas holds 16-bit colour words, widened to 8 bits a channel at
 * comparison time. The screen functions paint in layers, so the order of their calls decides what
 * ends up on top. The calibration script and cameraFor() belong together: the second is the
 * inverse of the map the first sets up.
 */
#include "harness.h"

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "font5.h"
#include "grrlib.h"
#include "line_model.h"

// Handed to the children as their environment, so what a ScopedEnv sets while it lives reaches
// them.
extern char** environ;

namespace e2e {

// Words of 5 red, 6 green and 5 blue bits, as widen() splits them. withControlBar() indexes this
// without a check, so its colorIndex must be 0 to 11.
const uint16_t kPalette[12] = {0x0000, 0xf000, 0x0ff0, 0x000f, 0xff00, 0x00ff,
                               0xf00f, 0xfff0, 0xff0f, 0xf0ff, 0x0fff, 0xffff};

Rgb widen(uint16_t word) {
    const unsigned r5 = word >> 11, g6 = (word >> 5) & 0x3f, b5 = word & 0x1f;
    // The top bits are repeated in the low ones so that full scale stays full scale: 0xffff gives
    // (255,255,255), where a plain shift would give 248 for red. 0xf000 has r5 = 30, which becomes
    // 240 | 7 = 247.
    return {static_cast<uint8_t>(r5 << 3 | r5 >> 2), static_cast<uint8_t>(g6 << 2 | g6 >> 4),
            static_cast<uint8_t>(b5 << 3 | b5 >> 2)};
}

// ---- Folders and processes ----

TempDir::TempDir() {
    // mkdtemp writes the chosen name over the X's, so it needs a writable string of our own.
    std::string pattern = (fs::temp_directory_path() / "vantrel-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value must be taken before setenv replaces it. The destructor puts it back, or
    // unsets the name if there was none, so nested scopes for one name must end in reverse order.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        setenv(name_, old_->c_str(), 1);
    else
        unsetenv(name_);
}

// A file that can't be opened gives an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

// A scratch file for a child's output, removed when the run is over.
struct Capture {
    std::string path;
    int fd = -1;
    Capture() {
        path = (fs::temp_directory_path() / "vantrel-e2e-out-XXXXXX").string();
        fd = mkstemp(path.data());
    }
    // Removes the file, so the output has to be read back while the Capture still lives.
    ~Capture() {
        if (fd >= 0) ::close(fd);
        unlink(path.c_str());
    }
};

// Generous: the suite runs under AddressSanitizer on a small machine.
constexpr auto kRunTimeout = std::chrono::seconds(120);

}  // namespace

RunResult run(const std::string& exe, const std::vector<std::string>& args) {
    return run(exe, args, RunSetup{});
}

// Starts the program, polls it until it ends or times out, then reads its output back. The output
// goes to files rather than pipes, so a child that writes a lot can't block on a full pipe while
// this loop isn't reading.
RunResult run(const std::string& exe, const std::vector<std::string>& args, const RunSetup& setup) {
    RunResult result;
    Capture out, err;
    if (out.fd < 0 || err.fd < 0) {
        ADD_FAILURE() << "cannot create scratch files for the program's output";
        return result;
    }
    // argv points into these strings, so words must not change once argv is filled. The program's
    // own path is argv[0], and a null pointer ends the list.
    std::vector<std::string> words{exe};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out.fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.fd, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, setup.input.c_str(), O_RDONLY, 0);
    // The child inherits the limit, and the ignored SIGXFSZ that turns it into EFBIG.
    rlimit oldLimit{};
    getrlimit(RLIMIT_FSIZE, &oldLimit);
    struct sigaction oldXfsz {};
    // A negative limit means none. The soft limit alone is lowered, because a process may raise
    // that again up to the hard one. It holds for the child's captured output as well as for the
    // files it writes itself.
    if (setup.fileSizeLimit >= 0) {
        rlimit limit = oldLimit;
        limit.rlim_cur = static_cast<rlim_t>(setup.fileSizeLimit);
        setrlimit(RLIMIT_FSIZE, &limit);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &oldXfsz);
    }
    pid_t pid = 0;
    // posix_spawn takes exe as a path and doesn't search PATH. It returns the error number instead
    // of setting errno, hence strerror(spawned) below.
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The limit and the signal action belong to this whole process, so they are put back as soon
    // as the child has its copy, and before the failure return below.
    if (setup.fileSizeLimit >= 0) {
        setrlimit(RLIMIT_FSIZE, &oldLimit);
        sigaction(SIGXFSZ, &oldXfsz, nullptr);
    }
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << exe << ": " << std::strerror(spawned);
        return result;
    }

    const auto deadline = std::chrono::steady_clock::now() + kRunTimeout;
    int wstatus = 0;
    std::optional<std::chrono::steady_clock::time_point> signalAt;
    // Signal 0 asks for none, and counts as already sent.
    bool signalled = setup.signal == 0;
    for (;;) {
        // Doesn't block, so the same loop can watch for the signal's moment and the deadline. A
        // child found ended leaves the loop before any kill, so a signal can't go to a process id
        // that has already been reaped.
        const pid_t done = waitpid(pid, &wstatus, WNOHANG);
        if (done == pid) break;
        if (!signalled) {
            const auto now = std::chrono::steady_clock::now();
            // The delay starts at the first turn on which the file exists and the condition holds,
            // and isn't restarted. With a signalAfter of 50 ms the signal goes out on the first
            // turn at least 50 ms after that.
            if (!signalAt && (setup.signalWhen.empty() || fs::exists(setup.signalWhen)) &&
                (!setup.signalOnceTrue || setup.signalOnceTrue(pid)))
                signalAt = now + setup.signalAfter;
            if (signalAt && now >= *signalAt) {
                kill(pid, setup.signal);
                signalled = true;
            }
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // SIGKILL can't be caught, so this wait ends, and it reaps the child. The status then
            // comes out as 128 + 9 = 137.
            waitpid(pid, &wstatus, 0);
            ADD_FAILURE() << exe << " did not end within " << kRunTimeout.count() << " s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The shell's convention: an exit code stands as it is, and death by signal 15 gives 143.
    if (WIFEXITED(wstatus))
        result.status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus))
        result.status = 128 + WTERMSIG(wstatus);
    result.out = readFile(out.path);
    result.err = readFile(err.path);
    return result;
}

// Starts the whole list before waiting for any of it, so the programs overlap. The results come
// back in the order of the commands, not in the order the programs ended.
std::vector<RunResult> runTogether(const std::vector<Command>& commands) {
    struct Child {
        pid_t pid = 0;
        Capture out, err;
        int wstatus = 0;
        bool done = false;
    };
    // Held by pointer because a Capture removes its file when destroyed. A vector of plain Child
    // values would copy and destroy them as it grew.
    std::vector<std::unique_ptr<Child>> children;
    for (const Command& c : commands) {
        auto child = std::make_unique<Child>();
        std::vector<std::string> words{c.exe};
        words.insert(words.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, child->out.fd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, child->err.fd, STDERR_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        const int spawned =
            posix_spawn(&child->pid, c.exe.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << c.exe << ": " << std::strerror(spawned);
            // Keeps the loop below from waiting on a process id that was not set.
            child->done = true;
        }
        children.push_back(std::move(child));
    }
    // One deadline for the group, counted from when the last program was started.
    const auto deadline = std::chrono::steady_clock::now() + kRunTimeout;
    for (bool waiting = true; waiting;) {
        waiting = false;
        for (auto& child : children) {
            if (child->done) continue;
            child->done = waitpid(child->pid, &child->wstatus, WNOHANG) == child->pid;
            if (child->done) continue;
            waiting = true;
            if (std::chrono::steady_clock::now() > deadline) {
                kill(child->pid, SIGKILL);
                waitpid(child->pid, &child->wstatus, 0);
                child->done = true;
                ADD_FAILURE() << "a program did not end within " << kRunTimeout.count() << " s";
            }
        }
        if (waiting) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::vector<RunResult> results;
    for (auto& child : children) {
        RunResult r;
        if (WIFEXITED(child->wstatus))
            r.status = WEXITSTATUS(child->wstatus);
        else if (WIFSIGNALED(child->wstatus))
            r.status = 128 + WTERMSIG(child->wstatus);
        r.out = readFile(child->out.path);
        r.err = readFile(child->err.path);
        results.push_back(std::move(r));
    }
    return results;
}

// Drops the first line of err if it starts with "vantrel: " and contains " play"; otherwise err
// comes back whole. Without a newline nothing is dropped.
std::string afterWhoPlays(const std::string& err) {
    const size_t end = err.find('\n');
    if (end == std::string::npos || err.rfind("vantrel: ", 0) != 0 ||
        err.substr(0, end).find(" play") == std::string::npos)
        return err;
    return err.substr(end + 1);
}

RunResult runScript(const std::string& exe, const TempDir& dir, const std::string& script,
                    const std::vector<std::string>& extra, const std::string& name) {
    const std::string path = dir / name;
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the program is started.
    std::ofstream(path, std::ios::binary) << script;
    std::vector<std::string> args{"--headless", "--script", path};
    args.insert(args.end(), extra.begin(), extra.end());
    return run(exe, args);
}

std::string screenshot(const TempDir& dir, const std::string& name) {
    return "screenshot " + (dir / name) + "\n";
}

// ---- Pictures ----

Picture readPng(const std::string& path, int width, int height) {
    Picture pic;
    png_image image;
    std::memset(&image, 0, sizeof image);
    // libpng's simplified API wants the structure zeroed and the version set before the first
    // call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        pic.error = "cannot read " + path + ": " + image.message;
        return pic;
    }
    // Checked before the buffer is sized. Grey, palette, alpha and 16-bit files have another
    // format value and are refused, so the loop below can count on three bytes a pixel.
    if (image.width != static_cast<png_uint_32>(width) ||
        image.height != static_cast<png_uint_32>(height) || image.format != PNG_FORMAT_RGB) {
        pic.error = path + " is " + std::to_string(image.width) + " x " +
                    std::to_string(image.height) + " in format " + std::to_string(image.format) +
                    ", not " + std::to_string(width) + " x " + std::to_string(height) +
                    " 8-bit RGB";
        // Needed on this way out because png_image_finish_read, which otherwise releases the
        // reader, is not reached.
        png_image_free(&image);
        return pic;
    }
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        pic.error = "cannot decode " + path + ": " + image.message;
        return pic;
    }
    pic.width = width;
    pic.height = height;
    pic.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (size_t i = 0; i < pic.pixels.size(); i++)
        pic.pixels[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
    return pic;
}

namespace {

std::string show(const Rgb& c) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "(%u,%u,%u)", c.r, c.g, c.b);
    return buf;
}

::testing::AssertionResult compare(const std::string& path, const Canvas& expected,
                                   const Region& within, const std::vector<Region>& ignore) {
    const Picture pic = readPng(path);
    if (!pic.ok()) return ::testing::AssertionFailure() << pic.error;
    long differing = 0;
    std::ostringstream first;
    // Regions include their last row and column, so a full screen ends at kWidth - 1 and kHeight -
    // 1.
    for (int y = within.y0; y <= within.y1; y++)
        for (int x = within.x0; x <= within.x1; x++) {
            bool skip = false;
            for (const Region& r : ignore) skip = skip || r.contains(x, y);
            if (skip) continue;
            const Rgb want = widen(expected.at(x, y));
            const Rgb got = pic.at(x, y);
            if (got == want) continue;
            // Differences are counted to the end, but the first 12 alone are written out, to keep
            // the message readable.
            if (++differing <= 12)
                first << "\n  (" << x << ", " << y << "): got " << show(got) << ", expected "
                      << show(want);
        }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << path << ": " << differing << " pixels differ; the first:" << first.str();
}

}  // namespace

::testing::AssertionResult matches(const std::string& path, const Canvas& expected,
                                   const std::vector<Region>& ignore) {
    return compare(path, expected, {0, 0, kWidth - 1, kHeight - 1}, ignore);
}

::testing::AssertionResult matchesIn(const std::string& path, const Canvas& expected,
                                     const Region& region) {
    return compare(path, expected, region, {});
}

::testing::AssertionResult samePicture(const std::string& a, const std::string& b) {
    // Both files must load before any pixel is compared. Unlike compare(), this stops at the first
    // difference.
    const Picture pa = readPng(a), pb = readPng(b);
    if (!pa.ok()) return ::testing::AssertionFailure() << pa.error;
    if (!pb.ok()) return ::testing::AssertionFailure() << pb.error;
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++)
            if (!(pa.at(x, y) == pb.at(x, y)))
                return ::testing::AssertionFailure()
                       << a << " and " << b << " differ first at (" << x << ", " << y
                       << "): " << show(pa.at(x, y)) << " vs " << show(pb.at(x, y));
    return ::testing::AssertionSuccess();
}

// ---- Expected canvases ----

Canvas::Canvas() : words_(static_cast<size_t>(kWidth) * kHeight, kBlack) {}

void Canvas::fill(uint16_t color) {
    std::fill(words_.begin(), words_.end(), color);
}

void Canvas::put(int x, int y, uint16_t color) {
    // A negative coordinate turns into a huge unsigned one, so a single comparison covers both
    // edges. Drawing off the canvas is dropped, not wrapped onto the next row.
    if (static_cast<unsigned>(x) < kWidth && static_cast<unsigned>(y) < kHeight)
        words_[static_cast<size_t>(y * kWidth + x)] = color;
}

void Canvas::line(int x1, int y1, int x2, int y2, uint16_t color) {
    using line_model::wrap16;
    // Endpoints are reduced by wrap16 first, and the clipping happens later, point by point, in
    // put().
    line_model::line(wrap16(x1), wrap16(y1), wrap16(x2), wrap16(y2),
                     [&](int16_t x, int16_t y) { put(x, y, color); });
}

// The height comes before the width. The far edges are at x + widht and y + hight, so rect(x, y,
// 30, 20) has its far corner 20 to the right and 30 down; the filled form draws hight + 1 rows.
void Canvas::rect(int x, int y, int hight, int widht, uint16_t color, bool filled) {
    if (filled) {
        for (int i = 0; i <= hight; i++) line(x, y + i, x + widht, y + i, color);
        return;
    }
    line(x, y, x + widht, y, color);
    line(x, y, x, y + hight, color);
    line(x, y + hight, x + widht, y + hight, color);
    line(x + widht, y, x + widht, y + hight, color);
}

void Canvas::print(int x, int y, const std::string& text, uint16_t fg, uint16_t bg) {
    // GRRLIB_Print draws into this global buffer, which points at this canvas for the length of
    // the call. Two canvases therefore can't print at the same time from different threads.
    GRRLIB_buffer = words_.data();
    GRRLIB_Print(x, y, 9, 16, text.c_str(), font5, fg, bg);
    GRRLIB_buffer = nullptr;
}

// ---- Camera ----

bool isClose(const Dot& a, const Dot& b) {
    // The difference of the unsigned fields read as a signed 32-bit number; its size and the
    // sum are taken without overflow.
    const int64_t dx = static_cast<int32_t>(a.x - b.x);
    const int64_t dy = static_cast<int32_t>(a.y - b.y);
    // The bound is inclusive: (100,100) and (104,105) differ by 4 + 5 = 9 and are close, while
    // (105,105) is not.
    return std::llabs(dx) + std::llabs(dy) <= 9;
}

bool closeToAny(const Dot& d, const std::vector<Dot>& statics) {
    for (const Dot& s : statics)
        if (isClose(d, s)) return true;
    return false;
}

std::vector<Dot> present(const std::vector<Dot>& slots) {
    std::vector<Dot> out;
    // A slot at (0,0) counts as empty. A dot with one coordinate zero is kept.
    for (const Dot& d : slots)
        if (d.x != 0 || d.y != 0) out.push_back(d);
    return out;
}

Norm toNorm(const Dot& camera) {
    return {camera.x / 1024.0, camera.y / 768.0};
}

void drawCameraPanel(Canvas& c, int x, int y, const std::vector<Dot>& slots,
                     const std::vector<Dot>& statics, const std::vector<Norm>& captures) {
    // The panel is the camera's 1024 x 768 view scaled by 1/8 and 1/6, which makes it 128 square.
    // On a panel at (100,100), the dot (960,40) is drawn at (100 + 120, 100 + 6) = (220,106).
    c.rect(x, y, 128, 128, kBlack);
    for (const Dot& d : present(slots)) {
        // Whole-number quotients of the unsigned fields; the sums wrap like the program's.
        const int mx = static_cast<int>(static_cast<uint32_t>(x) + d.x / 8);
        const int my = static_cast<int>(static_cast<uint32_t>(y) + d.y / 6);
        c.rect(mx, my, 2, 2, closeToAny(d, statics) ? kPale : kCyan);
    }
    // Captures come last and so cover a dot at the same place. Their fractions are scaled back to
    // camera units and truncated once, after the panel's origin is added.
    for (const Norm& n : captures) {
        const double cu = n.u * 1024, cv = n.v * 768;
        c.rect(static_cast<int>(std::trunc(x + cu / 8)), static_cast<int>(std::trunc(y + cv / 6)),
               2, 2, kGreen);
    }
}

// ---- Screens ----

const Region kCreditBlock{50, 66, kWidth - 1, 113};

Canvas titleScreen(bool alt, int camera, int buttons, bool connected) {
    Canvas c;
    c.fill(kWhite);
    // The alternative form leaves out the line at 114, and what follows moves up one text row:
    // "Instructions:" goes from 146 to 130.
    const int lift = alt ? 16 : 0;
    char buf[256];
    c.print(50, 50, "Vantrel");
    if (!alt) c.print(50, 114, "Kudos to the GRRLib Developers");
    c.print(50, 146 - lift, "Instructions:");
    // Remotes are numbered from 0 in the code and from 1 on the screen.
    std::snprintf(buf, sizeof buf, "Point Wiimote #%d at the screen. Make sure it", camera + 1);
    c.print(50, 162 - lift, buf);
    c.print(50, 178 - lift, "sees all of the screen, but not too much more.");
    c.print(50, 194 - lift, "You can use the test screen to see what it sees.");
    c.print(50, 210 - lift, "Then, calibrate and start drawing!");
    std::snprintf(buf, sizeof buf, "All button-pushing is done on Wiimote #%d.", buttons + 1);
    c.print(50, 226 - lift, buf);
    if (connected) {
        std::snprintf(buf, sizeof buf, "Wiimote #%d connected.", camera + 1);
        c.print(50, 258 - lift, buf);
        c.print(50, 290 - lift, "A: Calibrate & Go, B: Show test Screen");
        c.print(50, 306 - lift, "HOME: Reboot, +/-: Swap Wiimotes");
    } else {
        std::snprintf(buf, sizeof buf, "Please connect Wiimote #%d.", camera + 1);
        c.print(50, 258 - lift, buf);
        c.print(50, 290 - lift, "HOME: Reboot, +/-: Swap Wiimotes");
    }
    return c;
}

Canvas testScreen(int camera, const std::vector<Dot>& slots, const std::vector<Dot>& statics,
                  const std::vector<Norm>& captures) {
    Canvas c;
    c.fill(kWhite);
    char buf[256];
    std::snprintf(buf, sizeof buf, "Wiimote #%d camera view:", camera + 1);
    c.print(100, 84, buf);
    drawCameraPanel(c, 100, 100, slots, statics, captures);
    c.print(100, 244, "Static dot", kPale, kBlack);
    c.print(100, 260, "Dynamic dot", kCyan, kBlack);
    c.print(100, 276, "Calibrated dot", kGreen, kBlack);
    c.print(100, 308, "A to return, B to reset static points");
    c.print(100, 324, "+/- to swap wiimotes");
    return c;
}

Canvas calibrationScreen(const std::vector<Dot>& slots, const std::vector<Dot>& statics,
                         const std::vector<Norm>& captures, bool tooFar) {
    Canvas c;
    c.fill(kWhite);
    c.print(100, 100, "Calibrating.");
    c.print(100, 116, "Touch the yellow square with your lightpen.");
    c.print(100, 132, "Press A at any time to calibrate again.");
    c.print(100, 148, "Press B to return to title.");
    drawCameraPanel(c, 100, 164, slots, statics, captures);
    char buf[256];
    // The list grows one row per capture: four captures take rows 292 to 340, and the next row,
    // 356, is where "Too far away!" goes.
    for (size_t i = 0; i < captures.size(); i++) {
        std::snprintf(buf, sizeof buf, "%d: %.3f, %.3f", static_cast<int>(i), captures[i].u,
                      captures[i].v);
        c.print(100, 292 + 16 * static_cast<int>(i), buf);
    }
    const double targets[4][2] = {{0.1, 0.1}, {0.9, 0.1}, {0.1, 0.9}, {0.9, 0.9}};
    for (size_t i = 0; i < 4; i++) {
        // The square starts 3 pixels before the target: 0.1 * 640 = 64 gives x = 61, and 0.1 * 480
        // = 48 gives y = 45.
        const double su = targets[i][0] * 640, sv = targets[i][1] * 480;
        // The number of captures tells how far the calibration is. With two, squares 0 and 1 are
        // green, 2 is golden as the one to touch next, and 3 is black; with four none is golden.
        const uint16_t color = i < captures.size()    ? kGreen
                               : i == captures.size() ? kGolden
                                                      : kBlack;
        c.rect(static_cast<int>(std::trunc(su - 3)), static_cast<int>(std::trunc(sv - 3)), 7, 7,
               color);
    }
    if (tooFar) c.print(100, 356, "Too far away!");
    return c;
}

namespace {

// Two strokes meeting at a tip halfway down: at x + 20 when pointing right, at x when pointing
// left.
void arrow(Canvas& c, int x, int y, bool right) {
    const int width = 20, height = 30, h2 = height / 2;
    if (right) {
        c.line(x, y, x + width, y + h2, kBlack);
        c.line(x + width, y + h2, x, y + height, kBlack);
    } else {
        c.line(x + width, y, x, y + h2, kBlack);
        c.line(x, y + h2, x + width, y + height, kBlack);
    }
}

void box(Canvas& c, int x, int widht) {
    // White first, to blot out the drawing underneath, then the black outline on top. Whatever
    // goes inside a box must be drawn after it.
    c.rect(x, 420, 30, widht, kWhite, true);
    c.rect(x, 420, 30, widht, kBlack, false);
}

}  // namespace

Canvas withControlBar(const Canvas& drawing, int colorIndex, int tool) {
    // Works on a copy, so one drawing can serve for several bars. Neighbouring boxes share an edge
    // column: 15 + 20 = 35, 35 + 30 = 65, and again 95 + 20 = 115, 115 + 30 = 145.
    Canvas c = drawing;
    box(c, 15, 20);
    arrow(c, 15, 420, false);
    box(c, 35, 30);
    c.rect(38, 423, 24, 24, kPalette[colorIndex]);
    box(c, 65, 20);
    arrow(c, 65, 420, true);
    box(c, 95, 20);
    arrow(c, 95, 420, false);
    box(c, 115, 30);
    // A tool other than 0, 1 or 2 leaves its box empty.
    if (tool == 0) c.line(120, 425, 135, 440, kBlack);
    if (tool == 1) c.rect(125, 430, 10, 10, kBlack);
    if (tool == 2) c.rect(120, 425, 20, 20, kBlack);
    box(c, 145, 20);
    arrow(c, 145, 420, true);
    return c;
}

Canvas blankDrawing(int colorIndex, int tool) {
    Canvas white;
    white.fill(kWhite);
    return withControlBar(white, colorIndex, tool);
}

// ---- The calibration used for drawing ----

const Dot kLamp{960, 40};

std::string penAt(const Dot& pen) {
    // Scripts take signed 32-bit numbers and keep their bit pattern.
    return "dots 1 " + std::to_string(kLamp.x) + "," + std::to_string(kLamp.y) + " " +
           std::to_string(static_cast<int32_t>(pen.x)) + "," +
           std::to_string(static_cast<int32_t>(pen.y)) + "\n";
}

// The pen is gone but the lamp is still reported, so the camera doesn't go blind between strokes.
std::string penOff() {
    return "dots 1 " + std::to_string(kLamp.x) + "," + std::to_string(kLamp.y) + "\n";
}

Dot cameraFor(int px, int py) {
    // Screen = 64 + (x - 128) * 2/3; x = 128 + floor(1.5 * (px - 64)) + 1 puts the screen
    // position 1/3 or 2/3 past px. Likewise vertically about 96 and 48.
    const auto along = [](int p, int screenAt, int cameraAt) {
        // px = 65 gives 128 + 1 + 1 = 130, which lands at 65.33. Left of 64 the floor matters: px
        // = 63 gives 128 - 2 + 1 = 127 and lands at 63.33, while truncation would give 128 and
        // land on 64. A negative result wraps here, and penAt() prints it as signed again.
        return static_cast<uint32_t>(cameraAt + static_cast<int>(std::floor(1.5 * (p - screenAt))) +
                                     1);
    };
    return {along(px, 64, 128), along(py, 48, 96)};
}

std::string penAtPixel(int px, int py) {
    return penAt(cameraFor(px, py));
}

// Follows from the corners in calibrateScript(): 768 x 576 of the camera's 1024 x 768 is 0.75 *
// 0.75 = 56 %, and 768 camera pixels across the 512 between the targets at 64 and 576 make 1.5.
const char* const kCalibrateScriptJudged =
    "vantrel: calibrated: the four touches take 56 % of the camera's view, and the camera sees "
    "1.5 of its pixels per board pixel at the worst corner (good)\n";

std::string calibrateScript() {
    // The lamp is seen alone for a frame before A is pressed, so it is there before the first
    // touch.
    std::string s = "remote 0 on\nremote 1 on\n" + penOff() + "frame\npress 0 A\nframe\n";
    // In the order of calibrationScreen()'s targets: top left, top right, bottom left, bottom
    // right. The dark frame after each one separates it from the next. Moving a corner changes the
    // map that cameraFor() inverts and the figures in kCalibrateScriptJudged.
    for (const Dot& capture : {Dot{128, 96}, Dot{896, 96}, Dot{128, 672}, Dot{896, 672}})
        s += penAt(capture) + "frame\n" + penOff() + "frame\n";
    return s + "frame\n";
}

}  // namespace e2e
