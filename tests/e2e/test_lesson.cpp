// Keeping the lesson, end to end: the board saved with button 1 and before it is lost, the
// last calibration stored and come back to with button 2, and what a replay does with both.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <set>

#include "harness.h"

namespace e2e {
namespace {

// The pictures in a save folder, in the order they were saved: by time, then -2, -3, ...
std::vector<std::string> picturesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    const auto order = [](const std::string& name) {
        constexpr size_t kStamp = std::string_view("vantrel-YYYY-MM-DD-HHMMSS").size();
        const std::string rest = name.substr(std::min(kStamp, name.size()));
        return std::pair(name.substr(0, kStamp), rest.rfind("-", 0) == 0 ? std::atoi(&rest[1]) : 1);
    };
    std::sort(names.begin(), names.end(),
              [&order](const std::string& a, const std::string& b) { return order(a) < order(b); });
    return names;
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The programs open their window on SDL's offscreen driver, which needs no display; its
// libraries keep a few allocations to the end, which is no leak of ours.
struct InAWindow {
    ScopedEnv driver{"SDL_VIDEODRIVER", "offscreen"};
    ScopedEnv asan{
        "ASAN_OPTIONS",
        std::string(std::getenv("ASAN_OPTIONS") != nullptr ? std::getenv("ASAN_OPTIONS") : "") +
            ":detect_leaks=0"};
};

// A stroke of three samples and the pen lifted.
std::string stroke(int y = 200) {
    return penAtPixel(200, y) + "frame\n" + penAtPixel(300, y + 40) + "frame\n" +
           penAtPixel(420, y + 20) + "frame\n" + penOff() + "frame\n";
}

// The four touches of the harness's calibration, from the calibration screen on.
std::string touches() {
    std::string s;
    for (const Dot& capture : {Dot{128, 96}, Dot{896, 96}, Dot{128, 672}, Dot{896, 672}})
        s += penAt(capture) + "frame\n" + penOff() + "frame\n";
    return s + "frame\n";
}

// From the drawing screen back to the title, and through a new calibration to a new board.
const std::string kRecalibrate = "press 0 A\nframe 2\npress 0 A\nframe\n" + touches();

// The frames the calibration played back takes, and the first frame of the board after it.
const std::string kComeBack = "press 0 TWO\nframe 11\n";

// How the connected Remotes and the lamp start a later session on the title screen.
std::string titleStart(const std::string& dots = penOff()) {
    return "remote 0 on\nremote 1 on\n" + dots + "frame\n";
}

TEST(SavingTheBoard, ButtonOneSavesTheScreenshotOfThatFrameOnce) {
    TempDir dir;
    const std::string saves = dir / "saves";
    std::string s = calibrateScript() + stroke();
    s += "press 0 ONE\nframe\n" + screenshot(dir, "at-save.png");
    s += "frame\npress 1 ONE\nframe\n";  // the camera Remote's button 1: nothing new to save
    s += stroke(300) + "press 0 ONE\nframe\n" + screenshot(dir, "at-second.png");
    const std::string record = dir / "session-recorded.vscript";
    const RunResult r = runScript(VANTREL_EXE, dir, s, {"--save-dir", saves, "--record", record});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> names = picturesIn(saves);
    ASSERT_EQ(names.size(), 2u) << r.err;
    const std::regex named(R"(vantrel-\d{4}-\d\d-\d\d-\d{6}(-2)?\.png)");
    for (const std::string& name : names) EXPECT_TRUE(std::regex_match(name, named)) << name;
    // Bit for bit what --screenshot writes at that frame.
    EXPECT_EQ(readFile(saves + "/" + names[0]), readFile(dir / "at-save.png"));
    EXPECT_EQ(readFile(saves + "/" + names[1]), readFile(dir / "at-second.png"));
    EXPECT_NE(r.err.find("saved the board as " + saves + "/" + names[0]), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("already saved as " + saves + "/" + names[0]), std::string::npos) << r.err;
    // Two saves within one second: the second takes -2 rather than the first one's place.
    const std::string first = names[0].substr(0, names[0].size() - 4);
    if (names[1] != first + "-2.png") {
        EXPECT_EQ(names[1].find(first), std::string::npos) << names[0] << " then " << names[1];
    }

    // A replay of the recording saves the same pictures again.
    const RunResult replay =
        run(VANTREL_EXE, {"--headless", "--script", record, "--save-dir", dir / "replayed"});
    ASSERT_EQ(replay.status, 0) << replay.err;
    const std::vector<std::string> replayed = picturesIn(dir / "replayed");
    ASSERT_EQ(replayed.size(), 2u) << replay.err;
    for (size_t i = 0; i < 2; i++)
        EXPECT_EQ(readFile(saves + "/" + names[i]), readFile(dir / ("replayed/" + replayed[i])));
}

// However the folder is spelled, the path said is the one the picture has.
TEST(SavingTheBoard, TheSavedPathIsSaidWithoutADoubledSeparator) {
    TempDir dir;
    const std::string saves = dir / "saves";
    for (const std::string& spelled : {saves + "/", saves + "/.", saves + "//./"}) {
        SCOPED_TRACE(spelled);
        const RunResult r =
            runScript(VANTREL_EXE, dir, calibrateScript() + stroke(), {"--save-dir", spelled});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("saved the board as " + saves + "/vantrel-"), std::string::npos)
            << r.err;
    }
}

// Programs that save in the same second (two windows ended by one SIGHUP, say) never save over
// each other: as many pictures as "saved" lines, each under a name of its own.
TEST(SavingTheBoard, ProgramsSavingAtOnceNeverSaveOverEachOther) {
    constexpr int kSaves = 5;
    std::string s = calibrateScript();
    for (int i = 0; i < kSaves; i++) s += stroke(100 + 40 * i) + "press 0 ONE\nframe\n";
    for (const int count : {2, 20}) {
        SCOPED_TRACE(std::to_string(count) + " programs");
        TempDir dir;
        writeFile(dir / "s.vscript", s);
        std::vector<Command> programs;
        for (int i = 0; i < count; i++)
            programs.push_back(
                {i % 2 == 0 ? VANTREL_EXE : VANTREL_ALT_EXE,
                 {"--headless", "--script", dir / "s.vscript", "--save-dir", dir / "saves"}});
        std::set<std::string> said;
        size_t lines = 0;
        for (const RunResult& r : runTogether(programs)) {
            EXPECT_EQ(r.status, 0) << r.err;
            const std::string saved = "vantrel: saved the board as ";
            for (size_t at = r.err.find(saved); at != std::string::npos;
                 at = r.err.find(saved, at)) {
                at += saved.size();
                said.insert(r.err.substr(at, r.err.find('\n', at) - at));
                lines++;
            }
        }
        EXPECT_EQ(lines, static_cast<size_t>(count * kSaves));
        EXPECT_EQ(said.size(), lines) << "two programs said they saved under one name";
        EXPECT_EQ(picturesIn(dir / "saves").size(), lines);
    }
}

TEST(SavingTheBoard, LeavingOrQuittingSavesWhatNoSaveHasKept) {
    struct Case {
        const char* what;
        std::string script;
        size_t pictures;
    };
    const std::vector<Case> cases{
        {"A on an untouched board", calibrateScript() + "press 0 A\nframe 2\n", 0},
        {"A after drawing", calibrateScript() + stroke() + "press 0 A\nframe 2\n", 1},
        {"A after a save with nothing new",
         calibrateScript() + stroke() + "press 0 ONE\nframe\nframe\npress 1 A\nframe 2\n", 1},
        {"A, a new board left untouched, A",
         calibrateScript() + stroke() + kRecalibrate + "press 0 A\nframe 2\n", 1},
        {"A, a new board drawn on, A",
         calibrateScript() + stroke() + kRecalibrate + stroke(250) + "press 0 A\nframe 2\n", 2},
        {"HOME on the drawing screen", calibrateScript() + stroke() + "press 0 HOME\nframe\n", 1},
        {"Start on the pad", calibrateScript() + stroke() + "pad press START\nframe\n", 1},
        {"the end of the script", calibrateScript() + stroke(), 1},
        {"the end of the script, untouched", calibrateScript(), 0},
        {"1 on an untouched board, then the end", calibrateScript() + "press 0 ONE\nframe\n", 1},
        {"HOME on the title after leaving",
         calibrateScript() + stroke() + "press 0 A\nframe 2\npress 0 HOME\nframe\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const RunResult r = runScript(VANTREL_EXE, dir, c.script, {"--save-dir", dir / "saves"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(picturesIn(dir / "saves").size(), c.pictures) << r.err;
    }
}

TEST(SavingTheBoard, AnEndBySignalSavesTheBoard) {
    TempDir dir;
    writeFile(dir / "s.vscript",
              calibrateScript() + stroke() + screenshot(dir, "drawn.png") + "frame 1000000000\n");
    RunSetup setup;
    setup.signal = SIGTERM;
    setup.signalWhen = dir / "drawn.png";
    run(VANTREL_EXE, {"--headless", "--script", dir / "s.vscript", "--save-dir", dir / "saves"},
        setup);
    const std::vector<std::string> names = picturesIn(dir / "saves");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(samePicture(dir / "drawn.png", (dir.path() / "saves" / names[0]).string()));
}

// Tests and replays never write into anyone's folders: without a window, nothing is saved or
// stored unless the options say where.
TEST(SavingTheBoard, WithoutAWindowNothingIsKeptUnlessAsked) {
    TempDir dir;
    const std::string home = dir / "home";
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_STATE_HOME");
    const RunResult quiet =
        runScript(VANTREL_EXE, dir, calibrateScript() + stroke() + "press 0 A\nframe 2\n");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(afterWhoPlays(quiet.err), kCalibrateScriptJudged) << "and nothing of saving";
    const RunResult asked = runScript(VANTREL_EXE, dir,
                                      calibrateScript() + stroke() + "press 0 ONE\nframe\n" +
                                          "frame\npress 0 A\nframe 2\npress 0 TWO\nframe\n");
    EXPECT_EQ(asked.status, 0);
    EXPECT_NE(asked.err.find("--save-dir"), std::string::npos) << asked.err;
    EXPECT_NE(asked.err.find("--calibration"), std::string::npos) << asked.err;
    EXPECT_TRUE(fs::is_empty(home));
}

// Watching a script in a window (the README's "watch it") writes nothing into the user's own
// folders: a script keeps a picture or a calibration only where --save-dir and --calibration
// say.
TEST(SavingTheBoard, AScriptInAWindowKeepsNothingOfTheUsersUnlessAsked) {
    TempDir dir;
    const std::string home = dir / "home";
    fs::create_directories(home);
    ScopedEnv homeVariable("HOME", home);
    ScopedEnv config("XDG_CONFIG_HOME", home + "/.config");
    ScopedEnv state("XDG_STATE_HOME", home + "/.local/state");
    InAWindow window;
    writeFile(dir / "s.vscript", calibrateScript() + stroke() + "press 0 ONE\nframe\n" +
                                     "press 0 A\nframe 2\npress 0 TWO\nframe\n");
    const RunResult r = run(VANTREL_EXE, {"--script", dir / "s.vscript"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("when a script plays, the board is saved only with --save-dir"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("when a script plays, one is kept only with --calibration"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_empty(home));
}

// A save that cannot be written says where and why, and the session goes on as usual: the
// board stays, a later save is tried again, and the status is the usual one.
TEST(SavingTheBoard, AFailedSaveSaysSoAndTheSessionGoesOn) {
    TempDir dir;
    fs::permissions(dir.path(), fs::perms(0755));
    writeFile(dir / "in-the-way", "a file, not a folder");
    const std::string readOnly = dir / "read-only";
    fs::create_directory(readOnly);
    fs::permissions(readOnly, fs::perms(0555));
    const bool root = geteuid() == 0;
    // Permissions do not hold root back: the run is made as another user.
    const std::vector<std::string> asOther{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                           "--clear-groups", VANTREL_EXE};
    // Written by whichever user the program runs as.
    const std::string out = dir / "out";
    fs::create_directory(out);
    fs::permissions(out, fs::perms::all);
    const std::string end = out + "/end.png";
    const std::string script = calibrateScript() + stroke() + "press 0 ONE\nframe\n" + stroke(300) +
                               "press 0 A\nframe 2\nscreenshot " + end + "\n";
    writeFile(dir / "s.vscript", script);
    fs::permissions(dir / "s.vscript", fs::perms(0644));
    struct Case {
        const char* what;
        std::string exe;
        std::vector<std::string> args;
        std::string folder;  // what the message names
        bool screenshotToo;  // the place is full for every file
    };
    // A file limit of 2 KiB (four blocks) fails every picture as a full disk does.
    const std::string sh = "trap '' XFSZ; ulimit -f 4; exec \"$0\" \"$@\"";
    const std::vector<Case> cases{
        {"not a folder", VANTREL_EXE, {"--save-dir", "/dev/full"}, "/dev/full", false},
        {"a file in the way",
         VANTREL_EXE,
         {"--save-dir", dir / "in-the-way/sub"},
         dir / "in-the-way/sub",
         false},
        {"a read-only folder", root ? asOther[0] : VANTREL_EXE,
         root ? std::vector<std::string>(asOther.begin() + 1, asOther.end())
              : std::vector<std::string>{},
         readOnly, false},
        {"no room for the file", "/bin/sh", {"-c", sh, VANTREL_EXE}, dir / "full", true},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "a read-only folder")
            c.args.insert(c.args.end(), {"--save-dir", readOnly});
        if (std::string(c.what) == "no room for the file")
            c.args.insert(c.args.end(), {"--save-dir", dir / "full"});
        c.args.insert(c.args.end(), {"--headless", "--script", dir / "s.vscript"});
        fs::remove(end);
        const RunResult r = run(c.exe, c.args);
        EXPECT_EQ(r.status, c.screenshotToo ? 1 : 0) << r.err;
        // Both saves were tried: the one asked for, and the one when A left the board.
        size_t tries = 0;
        for (size_t at = r.err.find("cannot save the board as " + c.folder + "/vantrel-");
             at != std::string::npos;
             at = r.err.find("cannot save the board as " + c.folder, at + 1))
            tries++;
        EXPECT_EQ(tries, 2u) << r.err;
        if (!c.screenshotToo) {
            EXPECT_TRUE(matches(end, titleScreen(false, 1, 0, true), {kCreditBlock}));
        }
    }
    EXPECT_TRUE(fs::is_empty(readOnly));

    // When the program ends on the board and that save fails, the drawing is lost with it: the
    // status says so.
    const RunResult lost =
        runScript(VANTREL_EXE, dir, calibrateScript() + stroke(), {"--save-dir", "/dev/full"});
    EXPECT_EQ(lost.status, 1) << lost.err;
    EXPECT_NE(lost.err.find("cannot save the board as /dev/full/vantrel-"), std::string::npos)
        << lost.err;
    EXPECT_NE(lost.err.find(" is not a folder (the drawing is lost as the program ends)\n"),
              std::string::npos)
        << lost.err;
}

TEST(ComingBack, ButtonTwoComesBackToTheStoredCalibration) {
    TempDir dir;
    const std::string stored = dir / "calibration";
    const RunResult first =
        runScript(VANTREL_EXE, dir, calibrateScript() + stroke() + screenshot(dir, "first.png"),
                  {"--calibration", stored});
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_TRUE(fs::exists(stored)) << first.err;
    const std::string storedFirst = readFile(stored);

    // The lamp a pixel or two off, as a camera's reading wanders.
    const std::string record = dir / "again.vscript";
    const RunResult again =
        runScript(VANTREL_EXE, dir,
                  titleStart("dots 1 962,41\n") + kComeBack + screenshot(dir, "opened.png") +
                      stroke() + screenshot(dir, "again.png"),
                  {"--calibration", stored, "--record", record});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.err.find(kCalibrateScriptJudged), std::string::npos)
        << "judged again as it comes back: " << again.err;
    EXPECT_TRUE(matches(dir / "opened.png", blankDrawing()));
    EXPECT_TRUE(samePicture(dir / "first.png", dir / "again.png"));
    EXPECT_EQ(readFile(stored), storedFirst)
        << "coming back leaves the stored calibration as it was";

    // The recording replays to the same picture however it is replayed: with the calibration
    // file, without it, with another calibration at hand, and in a window.
    fs::copy_file(dir / "again.png", dir / "session.png");
    const std::string other = dir / "other-calibration";
    writeFile(other,
              "vantrel-calibration 1\ncamera 1\npoint 200 150 0.1 0.1\npoint 800 140 0.9 0.1\n"
              "point 190 600 0.1 0.9\npoint 820 620 0.9 0.9\nlight 960 40\n");
    struct Replay {
        const char* what;
        std::string calibration;
        bool window;
    };
    for (const Replay& how :
         {Replay{"with --calibration", stored, false}, Replay{"without", "", false},
          Replay{"with another calibration", other, false},
          Replay{"in a window, with another calibration", other, true}}) {
        SCOPED_TRACE(how.what);
        std::vector<std::string> args{"--script", record, "--screenshot", dir / "replayed.png"};
        if (!how.window) args.push_back("--headless");
        if (!how.calibration.empty()) args.insert(args.end(), {"--calibration", how.calibration});
        std::optional<InAWindow> window;
        if (how.window) window.emplace();
        const RunResult replay = run(VANTREL_EXE, args);
        ASSERT_EQ(replay.status, 0) << replay.err;
        // The replay writes again.png too (the recording holds its screenshot lines): the
        // session's own is the one kept aside.
        EXPECT_TRUE(samePicture(dir / "session.png", dir / "replayed.png"));
    }
}

TEST(ComingBack, TheToolAndColourStayAsACalibrationLeavesThem) {
    TempDir dir;
    const std::string colourUp =
        penAtPixel(70, 430) + "frame\n" + penAtPixel(75, 440) + "frame\n" + penOff() + "frame\n";
    const std::string toolUp =
        penAtPixel(150, 430) + "frame\n" + penAtPixel(155, 440) + "frame\n" + penOff() + "frame\n";
    const RunResult r =
        runScript(VANTREL_EXE, dir,
                  calibrateScript() + colourUp + toolUp + stroke() + "press 0 A\nframe 2\n" +
                      kComeBack + screenshot(dir, "back.png"),
                  {"--calibration", dir / "calibration"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(matches(dir / "back.png", blankDrawing(1, 1)));
}

TEST(ComingBack, RefusedWhenItCannotBeTrusted) {
    TempDir dir;
    const std::string stored = dir / "calibration";
    ASSERT_EQ(runScript(VANTREL_EXE, dir, calibrateScript(), {"--calibration", stored}).status, 0);
    const std::string good = readFile(stored);
    struct Case {
        const char* what;
        std::string file;  // what the stored calibration holds; empty: none at all
        std::string start;
        std::string says;
        Canvas title;  // the title screen that stays
    };
    const Canvas title = titleScreen(false, 1, 0, true);
    const std::vector<Case> cases{
        {"the lamp moved", good, titleStart("dots 1 900,300\n"),
         "The camera has moved since the last calibration: press A to calibrate again", title},
        {"a corrupt file", "vantrel-calibration 1\ncamera 1\npoint 12", titleStart(),
         "Ignoring the stored calibration " + stored, title},
        {"another version", "vantrel-calibration 7\n", titleStart(), "version 7", title},
        {"a number out of range",
         std::regex_replace(good, std::regex("point 128 96"), "point 128 5000"), titleStart(),
         "128,5000", title},
        {"nothing stored yet", "", titleStart(), "no stored calibration yet", title},
        {"the camera Remote not connected", good, "remote 0 on\nframe\n", "not connected",
         titleScreen(false, 1, 0, false)},
        {"made with the other Remote as the camera", good, titleStart() + "press 0 PLUS\nframe 2\n",
         "Wiimote #2 as the camera", titleScreen(false, 0, 1, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.file.empty())
            fs::remove(stored);
        else
            writeFile(stored, c.file);
        const RunResult r = runScript(
            VANTREL_EXE, dir, c.start + "press 0 TWO\nframe 14\n" + screenshot(dir, "after.png"),
            {"--calibration", stored});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // One line on standard error after the start's, and the title stays.
        const std::string said = afterWhoPlays(r.err);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(matches(dir / "after.png", c.title, {kCreditBlock}));
    }
}

TEST(ComingBack, ACalibrationWithoutLightsIsTrusted) {
    TempDir dir;
    const std::string stored = dir / "calibration";
    ASSERT_EQ(runScript(VANTREL_EXE, dir, calibrateScript(), {"--calibration", stored}).status, 0);
    const RunResult r =
        runScript(VANTREL_EXE, dir, titleStart("dots 1\n") + kComeBack + screenshot(dir, "b.png"),
                  {"--calibration", stored});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(matches(dir / "b.png", blankDrawing()));
}

// What is said of the calibration's file is true of it: the null device keeps none, a missing
// folder is made, a folder or a pipe is refused before anything runs, and a calibration that
// cannot be kept is lost with the program, which says so by its status.
TEST(LessonOptions, TheCalibrationIsKeptInAFileOrNowhere) {
    TempDir dir;
    const std::string comeBack = calibrateScript() + "press 0 A\nframe 2\npress 0 TWO\nframe\n";
    const RunResult none = runScript(VANTREL_EXE, dir, comeBack, {"--calibration", "/dev/null"});
    EXPECT_EQ(none.status, 0);
    EXPECT_NE(none.err.find(
                  "vantrel: There is no stored calibration: --calibration /dev/null keeps none\n"),
              std::string::npos)
        << none.err;
    EXPECT_EQ(none.err.find("kept in"), std::string::npos) << none.err;
    EXPECT_EQ(none.err.find("not a file"), std::string::npos) << none.err;

    const std::string deep = dir / "new/sub/calibration";
    const RunResult made = runScript(VANTREL_EXE, dir, calibrateScript(), {"--calibration", deep});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(fs::is_regular_file(deep)) << made.err;

    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const auto& [path, what] :
         {std::pair{dir / "new", "a folder"}, {dir / "fifo", "a pipe"}}) {
        SCOPED_TRACE(what);
        const RunResult refused =
            runScript(VANTREL_EXE, dir, calibrateScript(), {"--calibration", path});
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.err, "--calibration " + path + ": it is " + what +
                                   ", not a file; name a file (made if missing)\n");
    }

    writeFile(dir / "in-the-way", "a file, not a folder");
    const RunResult lost =
        runScript(VANTREL_EXE, dir, calibrateScript(), {"--calibration", dir / "in-the-way/c"});
    EXPECT_EQ(lost.status, 1);
    EXPECT_NE(lost.err.find("Cannot keep the calibration in " + dir / "in-the-way/c"),
              std::string::npos)
        << lost.err;
}

TEST(LessonOptions, EmptyValuesAreUsageErrors) {
    for (const char* option : {"--save-dir", "--calibration"}) {
        SCOPED_TRACE(option);
        const RunResult r = run(VANTREL_EXE, {"--headless", "--script", "/dev/null", option, ""});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(option), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace e2e
