// What a frame of the real program costs, headless, in each situation a lesson passes
// through, against the floor of any frame that redraws: one fill of the 640 x 480 canvas.
//
//   bench_frames [options] [LABEL=]EXE [[LABEL=]EXE ...]
//
// Each executable is driven through scripts this program writes: one that only reaches a
// situation, and one that reaches it and then runs N frames in it. The difference of their
// CPU times (the best of several runs of each), over N, is the frame's cost. Several
// executables (a baseline build and a new one) are measured in one run, their runs
// interleaved, and shown side by side. Also: replay of a 36,000-frame lesson with and
// without --frames-dir, the bundled demo with --frames-dir, start-up to the first presented
// picture, and peak memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "grrlib.h"
#include "text.h"

// Handed to posix_spawn so that the measured programs inherit this one's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// ---- Scripts ----

// The camera sees the canvas as the end-to-end tests calibrate it: captures at camera
// (128, 96), (896, 96), (128, 672), (896, 672) against the targets at a tenth from the
// corners, so screen = 64 + (camera - 128) * 2/3 across and 48 + (camera - 96) * 2/3 down.
const char* const kLamp = "960,40";

// Inverts that mapping. For pixel 155 across, 1.5 * 91 = 136.5 gives camera 128 + 136 + 1 = 265,
// which maps back to 155.33 and truncates to 155. Without the + 1 it would come back as 154.67 and
// land one pixel short.
std::string cameraFor(int px, int py) {
    const int x = 128 + static_cast<int>(std::floor(1.5 * (px - 64))) + 1;
    const int y = 96 + static_cast<int>(std::floor(1.5 * (py - 48))) + 1;
    return std::to_string(x) + "," + std::to_string(y);
}

// Collects the commands of a script, one to a line, and counts the frames they ask for. Copying
// one and adding to the copy gives a longer script with the same beginning. The count is kept by
// frames(), so a frame command written directly through line() would escape both the count and the
// limit.
class Script {
   public:
    // A script stops running frames once it has run `limit`.
    explicit Script(long limit = 1L << 40) : limit_(limit) {}
    void line(const std::string& text) { text_ += text + "\n"; }
    void frames(long count) {
        // Cuts the request to what is left: with a limit of 36000 and 35900 already run, asking
        // for 300 writes 100. At the limit nothing is written.
        count = std::min(count, limit_ - frames_);
        if (count <= 0) return;
        line(count == 1 ? "frame" : "frame " + std::to_string(count));
        frames_ += count;
    }
    bool full() const { return frames_ >= limit_; }
    // The lamp is repeated in every dots line, so it stays in place while the pen comes and goes.
    // Channel 1 is the program's camera Remote at start-up.
    void penAt(int px, int py) { line(std::string("dots 1 ") + kLamp + " " + cameraFor(px, py)); }
    // The text may name several positions separated by spaces, which then appear together beside
    // the lamp.
    void penAtCamera(const std::string& dot) { line(std::string("dots 1 ") + kLamp + " " + dot); }
    void penOff() { line(std::string("dots 1 ") + kLamp); }
    void press(const char* button) { line(std::string("press 0 ") + button); }

    void connect() {
        line("remote 0 on");
        line("remote 1 on");
        // The lamp is seen alone for a frame before any pen appears.
        penOff();
        frames(1);
    }
    // From the title, through the calibration screen, making `captures` of the four.
    void calibrate(int captures, long holdFrames = 1, long gapFrames = 1) {
        // The frame after the press lets the title screen restart the tracker and open the
        // calibration. The pen must be away at this point and appears in later frames.
        press("A");
        frames(1);
        // In the order of the program's targets: upper left, upper right, lower left, lower right.
        // Neighbours in the list are at least 0.75 apart in normalized units, far above the 0.05
        // that the program demands between touches.
        const char* const corners[] = {"128,96", "896,96", "128,672", "896,672"};
        for (int i = 0; i < captures; i++) {
            // A touch is taken when the pen vanishes, so both the hold and the gap must last at
            // least one frame.
            penAtCamera(corners[i]);
            frames(holdFrames);
            penOff();
            frames(gapFrames);
        }
    }
    // A tap on the control bar: the pen seen in three frames, then lifted.
    void tap(int px, int py) {
        penAt(px, py);
        // The program compares the first sample with the one before the last, so two frames would
        // be the least that counts as a tap. The click itself happens in the frame after the pen
        // is lifted.
        frames(3);
        penOff();
        frames(1);
    }
    // The pen moving round an ellipse in the middle of the canvas, about 6 pixels a frame.
    void stroke(long count, long* phase) {
        // The phase lives with the caller, so a later stroke goes on where this one stopped.
        // Testing full() ends the loop early instead of piling up dots lines that no frame would
        // use.
        for (long i = 0; i < count && !full(); i++, (*phase)++) {
            // One lap takes about 180 frames. The path spans 100 to 540 across and 70 to 350 down,
            // so even the big square, reaching 10 pixels further, keeps clear of the control bar
            // at 420.
            const double angle = 0.035 * static_cast<double>(*phase);
            penAt(static_cast<int>(320 + 220 * std::cos(angle)),
                  static_cast<int>(210 + 140 * std::sin(angle)));
            frames(1);
        }
    }

    const std::string& text() const { return text_; }
    long frameCount() const { return frames_; }

   private:
    long limit_;
    std::string text_;
    long frames_ = 0;
};

// Where the control bar's arrows are.
constexpr int kBarY = 435;
// The middles of the arrow boxes in the drawing screen: 145 to 165 gives 155, and 420 to 450 gives
// the height of 435. They have to follow any change to the bar's layout.
constexpr int kToolUpX = 155;
constexpr int kToolDownX = 105;
constexpr int kColourUpX = 75;
constexpr int kColourDownX = 25;

// reach leads from start-up into the situation, and stay then adds the frames to be measured.
// Whatever stay writes beyond its N frames is charged to the frame cost.
struct Situation {
    const char* name;
    const char* goal;  // the ratio to the floor the frame must stay within
    std::function<void(Script&)> reach;
    std::function<void(Script&, long)> stay;  // N frames in the situation
};

std::vector<Situation> situations() {
    const auto still = [](Script& s, long n) { s.frames(n); };
    const auto drawingWith = [](int tool) {
        return [tool](Script& s) {
            s.connect();
            s.calibrate(4);
            s.frames(1);
            // The program starts with tool 0, so this many taps on the upward arrow select tool
            // number `tool`.
            for (int i = 0; i < tool; i++) s.tap(kToolUpX, kBarY);
        };
    };
    const auto stroking = [](Script& s, long n) {
        // Restarting at 0 makes the path the same for each tool, so their costs can be compared.
        long phase = 0;
        s.stroke(n, &phase);
    };
    return {
        {"title", "3x", [](Script& s) { s.connect(); }, still},
        {"test screen, four dots", "4x",
         [](Script& s) {
             s.connect();
             s.press("B");
             // One frame acts on the press, and the second draws the test screen.
             s.frames(2);
             // Three positions and the lamp make up the four dots.
             s.penAtCamera("300,300 500,400 700,600");
             s.frames(1);
         },
         still},
        {"calibration, three captures", "4x",
         [](Script& s) {
             s.connect();
             s.calibrate(3);
         },
         still},
        {"drawing, thin line stroke", "4x", drawingWith(0), stroking},
        {"drawing, small square stroke", "4x", drawingWith(1), stroking},
        {"drawing, big square stroke", "4x", drawingWith(2), stroking},
        {"drawing, idle (pen away)", "4x",
         [](Script& s) {
             s.connect();
             s.calibrate(4);
         },
         still},
    };
}

// Ten minutes at 60 frames a second: the title, aiming the camera on the test screen,
// calibrating, then strokes and pauses on the drawing screen with the tools and colours
// changed now and then.
Script lesson(long total) {
    // The limit cuts the lesson off wherever it has got to, so a smaller total gives the opening
    // part of the same lesson. The steps before the first drawing round take 3063 frames.
    Script s(total);
    s.connect();
    s.frames(1200);
    s.press("B");
    s.frames(1);
    long phase = 0;
    s.stroke(600, &phase);
    s.penOff();
    s.frames(600);
    // Back to the title, where calibrate() expects to press A.
    s.press("A");
    s.frames(300);
    // Touches of 30 frames with pauses of 60 make this 361 frames, including the one after the
    // press.
    s.calibrate(4, 30, 60);
    const int changes[] = {kColourUpX, kToolUpX, kColourUpX, kToolUpX, kColourDownX, kToolDownX};
    // A round is 180 frames of stroke and 300 of pause. The odd ones add a tap of 4 frames, so the
    // six changes come round again every twelve rounds.
    for (int round = 0; !s.full(); round++) {
        s.stroke(180, &phase);
        s.penOff();
        s.frames(300);
        if (round % 2 == 1) s.tap(changes[(round / 2) % 6], kBarY);
    }
    return s;
}

// ---- Runs ----

struct Executable {
    // The label heads this executable's columns in the tables, and the path is what gets run.
    std::string label;
    std::string path;
};

struct RunResult {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    long maxRssKb = 0;
};

// Thrown when a script cannot be written or a run goes wrong. main catches it, so the temporary
// folder is still removed.
class Failure : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
};

// A file that cannot be opened gives an empty string, so a failure message is still put together
// without it.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs one script in a fresh process and waits for it, throwing Failure if it cannot start or does
// not exit with 0. Its output is discarded, while its error text goes to a file in `work` that the
// next run overwrites.
RunResult runScript(const Executable& exe, const fs::path& script, const fs::path& work,
                    const std::vector<std::string>& extra = {}) {
    std::vector<std::string> words{exe.path, "--headless", "--script", script.string()};
    words.insert(words.end(), extra.begin(), extra.end());
    // These pointers refer into the strings of `words`, which must stay unchanged until the
    // process has been started. The null entry ends the list.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const fs::path errors = work / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, exe.path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number, so the message is made from that value and not from
    // errno.
    if (spawned != 0) throw Failure("cannot start " + exe.path + ": " + std::strerror(spawned));
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one process. getrusage for children would lump together the
    // runs waited for so far, and its peak memory would be that of the largest.
    if (wait4(pid, &status, 0, &usage) != pid)
        throw Failure("lost " + exe.path + ": " + std::strerror(errno));
    const auto end = std::chrono::steady_clock::now();
    // A process ended by a signal fails the first test, so a crash is never counted as a fast run.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw Failure(exe.path + " failed on " + script.string() + ":\n" + slurp(errors));
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    RunResult r;
    r.wallSeconds = std::chrono::duration<double>(end - start).count();
    // User and system time together, so time the kernel spends on the program's behalf counts as
    // well.
    r.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    r.maxRssKb = usage.ru_maxrss;
    return r;
}

fs::path writeScript(const fs::path& dir, const std::string& name, const Script& script) {
    const fs::path path = dir / name;
    std::ofstream out(path, std::ios::binary);
    out << script.text();
    // Flushed before the check, because a write error such as a full disk may not show until the
    // buffered text is written out.
    if (!out.flush()) throw Failure("cannot write " + path.string());
    return path;
}

// A file name from a situation's name.
std::string slug(const std::string& name) {
    // Each run of other characters becomes one hyphen, with none at either end: "drawing, idle
    // (pen away)" gives "drawing-idle-pen-away". Two situations with the same result would
    // overwrite each other's scripts.
    std::string out;
    for (char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += c;
        else if (!out.empty() && out.back() != '-')
            out += '-';
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out;
}

// ---- The floor ----

// One fill of the canvas in white, as every frame but the drawing screen's begins.
void Floor(benchmark::State& state) {
    std::vector<u16> canvas(640 * 480);
    GRRLIB_buffer = canvas.data();
    for (auto _ : state) {
        GRRLIB_FillScreen(0xffff);
        // Makes the compiler treat the canvas as read at this point, so the fill cannot be dropped
        // as unused.
        benchmark::ClobberMemory();
    }
    // The canvas is freed on return, so the global pointer must not keep its address.
    GRRLIB_buffer = nullptr;
}
BENCHMARK(Floor)->Unit(benchmark::kMicrosecond);

// The same fill as a plain loop of 16-bit stores compiles to when the colour is not known
// in advance: the floor as older figures took it.
void WordByWordFill(benchmark::State& state) {
    std::vector<u16> canvas(640 * 480);
    u16* const words = canvas.data();
    u16 color = 0xffff;
    for (auto _ : state) {
        // Hides the value from the compiler. Knowing that both bytes of 0xffff are equal, it could
        // turn the loop into a byte fill.
        benchmark::DoNotOptimize(color);
        for (int i = 0; i < 640 * 480; i++) words[i] = color;  // a count the compiler knows
        benchmark::ClobberMemory();
    }
}
BENCHMARK(WordByWordFill)->Unit(benchmark::kMicrosecond);

// Shows Google Benchmark's own lines and keeps the figures for the table.
class FloorReporter : public benchmark::ConsoleReporter {
   public:
    // Coloured only on a terminal, so that the output can be kept in a file.
    FloorReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Averages and other summary rows are passed over, as are failed runs. If a benchmark
            // is repeated, the figure of its last repetition stays.
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            if (run.benchmark_name() == "Floor") floor = run.GetAdjustedCPUTime();
            if (run.benchmark_name() == "WordByWordFill") wordFill = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Both stay 0 when a filter leaves the benchmark out, and main tests for that before dividing
    // by them.
    double floor = 0;  // microseconds of CPU
    double wordFill = 0;
};

// ---- The table ----

std::string fixed(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

// Thousands separated, for frame rates.
std::string grouped(double value) {
    const std::string digits = std::to_string(std::lround(value));
    std::string out;
    for (size_t i = 0; i < digits.size(); i++) {
        // A comma goes in wherever the digits still to come are a multiple of three: 1234567
        // becomes 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

void printRow(const std::vector<std::string>& cells) {
    std::string row = "|";
    for (const std::string& c : cells) row += " " + c + " |";
    std::puts(row.c_str());
}

void printHeader(const std::vector<std::string>& cells) {
    printRow(cells);
    // The row of dashes under the headings makes the output a Markdown table.
    std::vector<std::string> rule(cells.size(), "---");
    printRow(rule);
}

// lessonFrames has no option of its own. It also caps pngFrames, whatever number the user gives.
struct Settings {
    long frames = 20000;
    int repeats = 3;
    long lessonFrames = 36000;
    long pngFrames = 36000;
    std::string keepScripts;
    std::vector<Executable> executables;
};

void usage(const char* why) {
    std::fprintf(stderr,
                 "bench_frames: %s\n"
                 "usage: bench_frames [--frames N] [--repeats R] [--png-frames N]\n"
                 "                    [--keep-scripts DIR] [LABEL=]EXE [[LABEL=]EXE ...]\n"
                 "  EXE is a vantrel executable; give a baseline and a new build to compare them.\n"
                 "  --frames N       frames run in each situation (default 20000)\n"
                 "  --repeats R      runs of each script, the best counted (default 3)\n"
                 "  --png-frames N   frames of the lesson replayed with --frames-dir\n"
                 "                   (default 36000, all of it; 0 leaves that row out)\n"
                 "  --keep-scripts DIR  also write the scripts there, to profile them\n",
                 why);
}

bool parseNumber(const char* text, long low, long* out) {
    return vantrel::parseWhole(std::string_view(text), out, low) == vantrel::WholeError::kNone;
}

// Returns -1 when the program should go on, and otherwise the exit status to end with, which is 0
// after --help.
int parseArguments(int argc, char** argv, Settings* settings) {
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        // Reads the argument after the option and steps past it when it is valid. On failure it
        // has already printed the usage, so callers just return.
        const auto number = [&](long low, long* out) {
            if (i + 1 >= argc || !parseNumber(argv[i + 1], low, out)) {
                usage((arg + " needs a whole number of at least " + std::to_string(low)).c_str());
                return false;
            }
            i++;
            return true;
        };
        long repeats = 0;
        if (arg == "--frames") {
            if (!number(1, &settings->frames)) return kExitUsage;
        } else if (arg == "--repeats") {
            if (!number(1, &repeats)) return kExitUsage;
            // Capped at 100 while still a long, so the conversion to int cannot overflow.
            settings->repeats = static_cast<int>(std::min(repeats, 100L));
        } else if (arg == "--png-frames") {
            if (!number(0, &settings->pngFrames)) return kExitUsage;
        } else if (arg == "--keep-scripts") {
            if (i + 1 >= argc) {
                usage("--keep-scripts needs a folder");
                return kExitUsage;
            }
            settings->keepScripts = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            usage("measures the headless frame of vantrel executables");
            return 0;
        } else if (arg.starts_with("-")) {
            usage(("unknown option " + arg).c_str());
            return kExitUsage;
        } else {
            const size_t eq = arg.find('=');
            Executable exe{arg, arg};
            // The first equals sign divides label from path: "new=build/app" is shown as "new".
            // With no sign, or with one at the very start, the whole argument serves as both.
            if (eq != std::string::npos && eq > 0) exe = {arg.substr(0, eq), arg.substr(eq + 1)};
            if (access(exe.path.c_str(), X_OK) != 0) {
                usage(("no executable " + exe.path + "; build it first (make build)").c_str());
                return kExitUsage;
            }
            settings->executables.push_back(exe);
        }
    }
    if (settings->executables.empty()) {
        usage("name at least one vantrel executable");
        return kExitUsage;
    }
    return -1;
}

void progress(const std::string& what) {
    std::fprintf(stderr, "bench_frames: %s\n", what.c_str());
}

int measure(const Settings& settings, const FloorReporter& floors, const fs::path& work) {
    const double floorMicroseconds = floors.floor;
    const std::vector<Executable>& exes = settings.executables;
    // A folder given by the user lies outside `work` unless they choose otherwise, so its scripts
    // outlast the clean-up in main. Error text and pictures go to `work` either way.
    const fs::path scripts = settings.keepScripts.empty() ? work : fs::path(settings.keepScripts);
    fs::create_directories(scripts);

    // Frame costs.
    const std::vector<Situation> all = situations();
    std::vector<std::vector<double>> cost(all.size(), std::vector<double>(exes.size()));
    for (size_t s = 0; s < all.size(); s++) {
        progress(std::string("frames: ") + all[s].name);
        Script reach;
        all[s].reach(reach);
        // Starting from a copy gives both scripts the same opening commands, so start-up and the
        // way into the situation cancel out in the subtraction.
        Script stay = reach;
        all[s].stay(stay, settings.frames);
        const fs::path shortPath =
            writeScript(scripts, slug(all[s].name) + "-reach.vscript", reach);
        const fs::path longPath = writeScript(scripts, slug(all[s].name) + ".vscript", stay);
        // Larger than any real time, so the first run replaces it.
        std::vector<double> bestShort(exes.size(), 1e30), bestLong(exes.size(), 1e30);
        // Going through all executables within each repeat spreads a passing slowdown of the
        // machine over them, instead of burdening just one.
        for (int r = 0; r < settings.repeats; r++)
            for (size_t e = 0; e < exes.size(); e++) {
                bestShort[e] =
                    std::min(bestShort[e], runScript(exes[e], shortPath, work).cpuSeconds);
                bestLong[e] = std::min(bestLong[e], runScript(exes[e], longPath, work).cpuSeconds);
            }
        // Noise can make the longer script's best time the smaller one; the cost is then 0, not
        // negative. Otherwise, a difference of 0.3 s over 20000 frames comes to 15 microseconds.
        for (size_t e = 0; e < exes.size(); e++)
            cost[s][e] = std::max(0.0, bestLong[e] - bestShort[e]) /
                         static_cast<double>(settings.frames) * 1e6;
    }

    // The lesson, start-up and memory.
    const Script lessonScript = lesson(settings.lessonFrames);
    const fs::path lessonPath = writeScript(scripts, "lesson.vscript", lessonScript);
    Script nothing;
    // No frame command follows, so the run covers little beyond start-up, which presents one
    // picture before the frame loop.
    nothing.line("remote 0 on");
    const fs::path startupPath = writeScript(scripts, "startup.vscript", nothing);
    std::vector<double> lessonBest(exes.size(), 1e30), startupBest(exes.size(), 1e30);
    std::vector<double> pngSeconds(exes.size(), 0);
    std::vector<long> rss(exes.size(), 0), pngRss(exes.size(), 0);
    progress("the lesson, without PNG");
    for (int r = 0; r < settings.repeats; r++)
        for (size_t e = 0; e < exes.size(); e++) {
            const RunResult run = runScript(exes[e], lessonPath, work);
            lessonBest[e] = std::min(lessonBest[e], run.wallSeconds);
            // Times keep the best run, but memory keeps the worst, because it is reported as a
            // peak.
            rss[e] = std::max(rss[e], run.maxRssKb);
        }
    progress("start-up");
    // Ten runs whatever --repeats says; each one is short.
    for (int r = 0; r < 10; r++)
        for (size_t e = 0; e < exes.size(); e++)
            startupBest[e] =
                std::min(startupBest[e], runScript(exes[e], startupPath, work).wallSeconds);
    const long pngFrames = std::min(settings.pngFrames, settings.lessonFrames);
    if (pngFrames > 0) {
        const Script pngScript = lesson(pngFrames);
        const fs::path pngPath = writeScript(scripts, "lesson-png.vscript", pngScript);
        // Run once per executable, not --repeats times, so these figures are single measurements.
        for (size_t e = 0; e < exes.size(); e++) {
            progress("the lesson with --frames-dir, " + exes[e].label);
            const fs::path frames = work / "frames";
            // Cleared beforehand so that no earlier pictures are mixed in, and afterwards so that
            // one executable's pictures do not take up disk space during the next one's run.
            fs::remove_all(frames);
            const RunResult run =
                runScript(exes[e], pngPath, work, {"--frames-dir", frames.string()});
            pngSeconds[e] = run.wallSeconds;
            pngRss[e] = run.maxRssKb;
            fs::remove_all(frames);
        }
    }
    // The demo as a user would turn it into a video: a few hundred frames, all of them PNG.
    std::vector<double> demoBest(exes.size(), 1e30);
    long demoFrames = 0;
    progress("the demo with --frames-dir");
    for (int r = 0; r < settings.repeats; r++)
        for (size_t e = 0; e < exes.size(); e++) {
            const fs::path frames = work / "demo-frames";
            fs::remove_all(frames);
            demoBest[e] = std::min(demoBest[e], runScript(exes[e], VANTREL_DEMO_SCRIPT, work,
                                                          {"--frames-dir", frames.string()})
                                                    .wallSeconds);
            // Counts the entries in the folder before it is removed. The count from the last run
            // is the one shown in the table.
            demoFrames = std::distance(fs::directory_iterator(frames), {});
            fs::remove_all(frames);
        }

    // The table.
    std::printf(
        "\nFrame cost, headless: CPU time a frame, the best of %d runs of %ld frames.\n"
        "The floor: one GRRLIB_FillScreen of the 640 x 480 canvas, %.2f us; a fill in\n"
        "16-bit stores takes %.2f us (x fill).\n\n",
        settings.repeats, settings.frames, floorMicroseconds, floors.wordFill);
    std::vector<std::string> header{"situation"};
    for (const Executable& e : exes) {
        header.push_back(e.label + " us");
        header.push_back("x floor");
        header.push_back("x fill");
        header.push_back("frames/s");
    }
    header.push_back("goal");
    printHeader(header);
    for (size_t s = 0; s < all.size(); s++) {
        std::vector<std::string> row{all[s].name};
        for (size_t e = 0; e < exes.size(); e++) {
            row.push_back(fixed(cost[s][e], 1));
            row.push_back(fixed(cost[s][e] / floorMicroseconds, 2));
            row.push_back(fixed(cost[s][e] / floors.wordFill, 2));
            // A cost clamped to 0 has no meaningful rate, so a dash takes the place of a division
            // by zero.
            row.push_back(cost[s][e] > 0 ? grouped(1e6 / cost[s][e]) : "-");
        }
        row.push_back(std::string("<= ") + all[s].goal + " floor, > 50,000/s");
        printRow(row);
    }

    std::printf("\nReplay of a %s-frame lesson, start-up and memory\n\n",
                grouped(static_cast<double>(lessonScript.frameCount())).c_str());
    std::vector<std::string> header2{"what"};
    for (const Executable& e : exes) header2.push_back(e.label);
    printHeader(header2);
    // Builds a row by asking `cell` for the text of each executable in turn, in the order of the
    // headings.
    const auto row = [&](const std::string& what, const std::function<std::string(size_t)>& cell) {
        std::vector<std::string> cells{what};
        for (size_t e = 0; e < exes.size(); e++) cells.push_back(cell(e));
        printRow(cells);
    };
    const double lessonFrames = static_cast<double>(lessonScript.frameCount());
    row("replay, frames a second (no PNG)",
        [&](size_t e) { return grouped(lessonFrames / lessonBest[e]); });
    if (pngFrames > 0)
        row("replay with --frames-dir, frames a second" +
                (pngFrames < settings.lessonFrames
                     ? " (first " + grouped(static_cast<double>(pngFrames)) + " frames)"
                     : std::string()),
            [&](size_t e) { return fixed(static_cast<double>(pngFrames) / pngSeconds[e], 0); });
    row("the demo with --frames-dir (" + std::to_string(demoFrames) + " frames), s",
        [&](size_t e) { return fixed(demoBest[e], 2); });
    row("start-up to the first presented picture, ms",
        [&](size_t e) { return fixed(startupBest[e] * 1e3, 2); });
    // ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives MiB.
    row("peak memory, lesson replay (ru_maxrss), MiB",
        [&](size_t e) { return fixed(static_cast<double>(rss[e]) / 1024.0, 1); });
    if (pngFrames > 0)
        row("peak memory, with --frames-dir, MiB",
            [&](size_t e) { return fixed(static_cast<double>(pngRss[e]) / 1024.0, 1); });
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Google Benchmark takes its own options out of argv first; parseArguments would reject them
    // as unknown.
    benchmark::Initialize(&argc, argv);
    Settings settings;
    const int parsed = parseArguments(argc, argv, &settings);
    if (parsed >= 0) return parsed;

    FloorReporter floors;
    benchmark::RunSpecifiedBenchmarks(&floors);
    benchmark::Shutdown();
    // The table divides by both figures, so neither may be 0.
    if (floors.floor <= 0 || floors.wordFill <= 0) {
        std::fprintf(stderr, "bench_frames: the floor was not measured (a --benchmark_filter?)\n");
        return kExitFailure;
    }

    std::string pattern = (fs::temp_directory_path() / "vantrel-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` holds the real folder name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "bench_frames: cannot make a folder in %s: %s\n",
                     fs::temp_directory_path().c_str(), std::strerror(errno));
        return kExitFailure;
    }
    const fs::path work = pattern;
    // Stays at failure unless measure() returns normally.
    int status = kExitFailure;
    try {
        status = measure(settings, floors, work);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_frames: %s\n", e.what());
    }
    // With an error code to fill in, remove_all reports trouble there instead of throwing, so a
    // failed clean-up does not change the exit status.
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return status;
}
