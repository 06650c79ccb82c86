// How a session ends: every signal keeps the work (the screenshot and a recording that
// replays); a scripted run cut short says so with the shell's status for the signal; a live
// session so ended has ended the normal way; a kill that cannot be caught loses at most the
// last second of the recording.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "harness.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Replays a recording headless and checks that it ends on `picture`.
void replaysTo(const TempDir& dir, const std::string& recording, const std::string& picture) {
    const RunResult replay = run(
        VANTREL_EXE, {"--headless", "--script", recording, "--screenshot", dir / "replayed.png"});
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_TRUE(samePicture(dir / "replayed.png", picture));
}

struct Ending {
    int signal;
    const char* name;
};
const Ending kEndings[] = {
    {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}};

TEST(Endings, ASignalCutsAScriptShortWithTheShellsStatusAndKeepsTheWork) {
    for (const Ending& e : kEndings) {
        SCOPED_TRACE(e.name);
        TempDir dir;
        const std::string rec = dir / "rec.vscript";
        RunSetup setup;
        setup.signal = e.signal;
        setup.signalWhen = rec;  // in place once the session runs
        setup.signalAfter = 300ms;
        std::ofstream(dir / "long.vscript") << "remote 0 on\nremote 1 on\nframe 1000000000\n";
        const RunResult r = run(VANTREL_EXE,
                                {"--headless", "--script", dir / "long.vscript", "--screenshot",
                                 dir / "end.png", "--record", rec},
                                setup);
        EXPECT_EQ(r.status, 128 + e.signal) << r.err;
        EXPECT_EQ(afterWhoPlays(r.err), std::string("vantrel: interrupted by ") + e.name +
                                            " before the end of the script\n");
        EXPECT_TRUE(matches(dir / "end.png", titleScreen(false, 1, 0, true), {kCreditBlock}));
        replaysTo(dir, rec, dir / "end.png");
    }
}

// Real Remotes (none connected: the title waits for them) at the TV's pace.
TEST(Endings, ASignalEndsALiveSessionTheNormalWay) {
    for (const Ending& e : kEndings) {
        SCOPED_TRACE(e.name);
        TempDir dir;
        const std::string rec = dir / "rec.vscript";
        RunSetup setup;
        setup.signal = e.signal;
        setup.signalWhen = rec;
        setup.signalAfter = 300ms;
        const RunResult r = run(
            VANTREL_EXE,
            {"--headless", "--input", "wiimote", "--screenshot", dir / "end.png", "--record", rec},
            setup);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("interrupted"), std::string::npos) << r.err;
        EXPECT_TRUE(matches(dir / "end.png", titleScreen(false, 1, 0, false), {kCreditBlock}));
        replaysTo(dir, rec, dir / "end.png");
    }
}

TEST(Endings, AKillThatCannotBeCaughtLosesAtMostTheLastSecond) {
    TempDir dir;
    const std::string rec = dir / "rec.vscript";
    RunSetup setup;
    setup.signal = SIGKILL;
    setup.signalWhen = rec;
    setup.signalAfter = 2500ms;
    const auto started = std::chrono::steady_clock::now();
    const RunResult r =
        run(VANTREL_EXE, {"--headless", "--input", "wiimote", "--record", rec}, setup);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(r.status, 128 + SIGKILL);
    const std::string text = readFile(rec);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "whole lines, whole frames";
    // Its frames, at 60 a second, reach within a second of the kill (the first flush comes a
    // second after the start).
    long frames = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("frame", 0) == 0) frames += line == "frame" ? 1 : std::stol(line.substr(6));
    EXPECT_GE(frames, 60) << text;
    EXPECT_LE(frames, static_cast<long>(seconds * 61)) << text;
    const RunResult replay =
        run(VANTREL_EXE, {"--headless", "--script", rec, "--screenshot", dir / "replayed.png"});
    EXPECT_EQ(replay.status, 0) << replay.err;
}

// kill -9 in the middle of a write leaves nothing behind: a picture has no name until it is
// whole, and a half-written one none at all.
TEST(Endings, AKillMidWriteLeavesNothingHalfWritten) {
    TempDir dir;
    std::string s = calibrateScript();
    for (int i = 0; i < 300; i++)
        s += penAtPixel(200, 100 + i % 250) + "frame\n" + penAtPixel(400, 100 + i % 250) +
             "frame\n" + penOff() + "frame\npress 0 ONE\nframe\n";
    std::ofstream(dir / "s.vscript") << s;
    const std::string saves = dir / "saves", frames = dir / "frames";
    const auto count = [](const std::string& folder) {
        std::error_code ignored;
        long n = 0;
        for (fs::directory_iterator it(folder, ignored), end; it != end; it.increment(ignored)) n++;
        return n;
    };
    RunSetup setup;
    setup.signal = SIGKILL;
    setup.signalOnceTrue = [&](pid_t) { return count(saves) >= 3; };
    const RunResult r = run(
        VANTREL_EXE,
        {"--headless", "--script", dir / "s.vscript", "--save-dir", saves, "--frames-dir", frames},
        setup);
    EXPECT_EQ(r.status, 128 + SIGKILL) << "the script ended before the kill";
    for (const std::string& folder : {saves, frames})
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_NE(e.path().filename().string()[0], '.') << "left behind: " << e.path();
}

// A failure other than the program's own endings (here the system refusing the thread that
// opens the Remotes) is said, and the run ends with status 1 rather than an abort.
TEST(Endings, AnUnexpectedFailureIsSaidWithStatusOne) {
#ifdef VANTREL_EMULATED
    GTEST_SKIP() << "the emulator cannot start without threads of its own";
#endif
    // One process for the user: no thread can start. Root is not held to it, so the run is
    // made as another user.
    std::vector<std::string> args{"--nproc=1", VANTREL_EXE, "--headless", "--input", "wiimote"};
    std::string exe = "/usr/bin/prlimit";
    if (geteuid() == 0) {
        args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", exe});
        exe = "/usr/bin/setpriv";
    }
    // The leak check needs a thread of its own.
    const char* asan = std::getenv("ASAN_OPTIONS");
    ScopedEnv noLeakCheck("ASAN_OPTIONS",
                          std::string(asan != nullptr ? asan : "") + ":detect_leaks=0");
    const RunResult r = run(exe, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "vantrel: stopped by an unexpected failure: Resource temporarily unavailable\n");
}

TEST(Endings, ACalibrationThatCannotDrawIsSaidAndTheDrawingScreenStaysBlank) {
    TempDir dir;
    // The first and third touches at the same spot: accepted (each is far from the one
    // before), and the warp then maps nothing onto the canvas.
    std::string s = "remote 0 on\nremote 1 on\n" + penOff() + "frame\npress 0 A\nframe\n";
    for (const Dot& capture : {Dot{128, 96}, Dot{896, 96}, Dot{128, 96}, Dot{896, 672}})
        s += penAt(capture) + "frame\n" + penOff() + "frame\n";
    s += penAtPixel(100, 100) + "frame\n" + penAtPixel(300, 200) + "frame\n" + penOff() + "frame\n";
    const RunResult r = runScript(VANTREL_EXE, dir, s, {"--screenshot", dir / "end.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(afterWhoPlays(r.err),
              "vantrel: the calibration is degenerate (touches at the same spot, or three on one "
              "line), so the pen cannot draw on the canvas; press A to calibrate again\n");
    EXPECT_TRUE(matches(dir / "end.png", blankDrawing()));

    const RunResult good =
        runScript(VANTREL_EXE, dir,
                  calibrateScript() + penAtPixel(100, 100) + "frame\n" + penOff() + "frame\n");
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(afterWhoPlays(good.err), kCalibrateScriptJudged)
        << "a calibration that draws is judged, not warned of";
}

// Every start says who plays the Remotes, chosen by name or not (the simulated ones, which
// need a window, are the window tests').
TEST(Endings, EveryStartSaysWhoPlaysTheRemotes) {
    TempDir dir;
    const std::string script = dir / "short.vscript";
    std::ofstream(script) << "remote 0 on\nframe 2\n";
    struct Start {
        std::vector<std::string> args;
        std::string says;  // its first line
        bool live;         // runs until a signal ends it
    };
    const Start starts[] = {
        {{"--headless", "--script", script},
         "vantrel: the script " + script + " plays the Remotes\n",
         false},
        {{"--headless", "--input", "script", "--script", script},
         "vantrel: the script " + script + " plays the Remotes\n",
         false},
        // No Remote on a test machine: the real ones play once they connect.
        {{"--headless", "--input", "wiimote", "--record", dir / "rec.vscript"},
         "vantrel: no Wii Remote is connected yet: the title asks for the camera Remote until "
         "one connects\n",
         true},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.args[2]);
        RunSetup setup;
        if (start.live) {
            setup.signal = SIGTERM;
            setup.signalWhen = dir / "rec.vscript";
        }
        const RunResult r = run(VANTREL_EXE, start.args, setup);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), start.says) << r.err;
    }
}

}  // namespace
}  // namespace e2e
