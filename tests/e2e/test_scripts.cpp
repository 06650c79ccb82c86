// The command line and the scripts: bad scripts and their messages, the syntax a script may
// use, the pictures written at start-up and per frame, recording and replay, exit statuses.
#include <algorithm>
#include <fstream>

#include "harness.h"

namespace e2e {
namespace {

struct BadScript {
    const char* what;
    std::string text;
    int line;
};

TEST(Scripts, BadLineStopsBeforeAnythingRuns) {
    // Every script takes a screenshot before its bad line: it must not be written.
    const std::string early = "remote 0 on\nframe\nscreenshot early.png\n";
    const std::vector<BadScript> cases{
        {"unknown command", "# a comment\n\nremote 0 on\njump 3\n", 4},
        {"wrong word count", early + "remote 1\n", 4},
        {"wrong word count of frame", early + "frame 1 2\n", 4},
        {"wrong word count of accel", early + "accel 0 1 2\n", 4},
        {"channel out of range", early + "remote 4 on\n", 4},
        {"negative channel", "remote -1 on\n", 1},
        {"more than four dots", "remote 1 on\ndots 1 1,1 2,2 3,3 4,4 5,5\n", 2},
        {"dots for a Remote never on", early + "dots 2 10,10\n", 4},
        {"dots for a Remote switched off", "remote 1 on\nframe\nremote 1 off\n\ndots 1 5,5\n", 5},
        {"buttons of a Remote that is off", "press 0 A\n", 1},
        {"unknown button", early + "press 0 C\n", 4},
        {"unknown pad button", early + "pad press A\n", 4},
        {"zero frames", early + "frame 0\n", 4},
        {"too many frames", early + "frame 1000000001\n", 4},
        {"accelerometer byte out of range", early + "accel 0 256 0 0\n", 4},
        {"dot beyond 32 bits", "remote 1 on\ndots 1 2147483648,5\n", 2},
        {"dot that is not X,Y", "remote 1 on\ndots 1 5;5\n", 2},
    };
    for (const BadScript& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string text = c.text;
        // The early screenshot goes into the test's folder.
        const std::string rel = "screenshot early.png";
        if (const size_t at = text.find(rel); at != std::string::npos)
            text.replace(at, rel.size(), "screenshot " + dir / "early.png");
        const RunResult r = runScript(
            VANTREL_EXE, dir, text,
            {"--screenshot", dir / "end.png", "--frames-dir", dir.path().string()}, "bad.vscript");
        EXPECT_EQ(r.status, 2);
        const std::string prefix = dir / "bad.vscript" + ":" + std::to_string(c.line) + ": ";
        const size_t at = r.err.find(prefix);
        ASSERT_NE(at, std::string::npos) << "file or line wrong: " << r.err;
        EXPECT_EQ(at, 0u) << "the message must begin with FILE:LINE: " << r.err;
        EXPECT_GT(r.err.size(), at + prefix.size() + 1) << "no text after the prefix";
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "not one line: " << r.err;
        EXPECT_FALSE(fs::exists(dir / "early.png"));
        EXPECT_FALSE(fs::exists(dir / "end.png"));
        EXPECT_FALSE(fs::exists(dir / "frame-000000.png"));
    }
}

TEST(Scripts, CaseTabsCommentsAndEmptySlots) {
    TempDir dir;
    const std::string s =
        "REMOTE\t0\tON   # the button Remote\n"
        "  Remote 1 On\n"
        "\n"
        "DOTS 1 - 500,300\t# slot 0 empty, the lamp in slot 1\n"
        "Frame\n"
        "PRESS 0 b\n"
        "frame 2\n" +
        screenshot(dir, "lamp.png") +
        "dots 1 0,0 - 600,300 -\n"  // (0, 0) and '-' are empty slots
        "frame\n" +
        screenshot(dir, "pen.png") +
        "dots 1\n"
        "FRAME 1\n" +
        screenshot(dir, "none.png");
    const RunResult r = runScript(VANTREL_EXE, dir, s);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<Dot> lamp{{500, 300}};
    EXPECT_TRUE(matches(dir / "lamp.png", testScreen(1, lamp, lamp)));
    EXPECT_TRUE(matches(dir / "pen.png", testScreen(1, {{600, 300}}, lamp)));
    EXPECT_TRUE(matches(dir / "none.png", testScreen(1, {}, lamp)));
}

TEST(Scripts, FramesAreNumberedFromTheStartUpPicture) {
    TempDir dir;
    const std::string frames = dir / "frames";
    fs::create_directory(frames);
    const RunResult r =
        runScript(VANTREL_EXE, dir,
                  "remote 0 on\nremote 1 on\n" + screenshot(dir, "before.png") + "frame 3\n",
                  {"--frames-dir", frames, "--screenshot", dir / "end.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    Canvas black;
    EXPECT_TRUE(matches(dir / "before.png", black)) << "the picture at start-up";
    EXPECT_TRUE(matches(frames + "/frame-000000.png", black));
    const Canvas title = titleScreen(false, 1, 0, true);
    for (const char* f : {"frame-000001.png", "frame-000002.png", "frame-000003.png"})
        EXPECT_TRUE(matches(frames + "/" + f, title, {kCreditBlock})) << f;
    EXPECT_TRUE(samePicture(dir / "end.png", frames + "/frame-000003.png"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(frames))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"frame-000000.png", "frame-000001.png",
                                               "frame-000002.png", "frame-000003.png"}));
}

TEST(Scripts, EmptyScriptShowsTheStartUpPicture) {
    TempDir dir;
    const RunResult r =
        runScript(VANTREL_ALT_EXE, dir, "# nothing\n", {"--screenshot", dir / "end.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(matches(dir / "end.png", Canvas()));
}

// A recorded session replays frame for frame to the same pictures.
TEST(Scripts, RecordingReplaysBitForBit) {
    TempDir dir;
    std::string s = calibrateScript();
    s += penAtPixel(100, 100) + "frame\n" + penAtPixel(200, 150) + "frame\n" +
         penAtPixel(210, 300) + "frame\n" + penOff() + "frame\n";
    s += penAtPixel(70, 430) + "frame\n" + penAtPixel(75, 440) + "frame\n" + penOff() +
         "frame\n";                                                  // colour up
    s += penAtPixel(150, 430) + "frame 3\n" + penOff() + "frame\n";  // tool up, held three frames
    s += penAtPixel(300, 300) + "frame\n" + penAtPixel(350, 320) + "frame\n" + penOff() + "frame\n";
    s += "hold 1 B\nframe 2\nrelease 1 B\nremote 0 off\nframe\nremote 0 on\naccel 0 10 20 30\n"
         "press 0 A\nframe 2\n";  // back to the title
    s += "press 0 PLUS\nframe 2\npress 0 B\nframe 2\ndots 0 5,5 -1,-1\nframe\n"
         "press 1 minus\nframe 2\npad press START\nframe 3\n";
    const std::string rec = dir / "recorded.vscript";
    const RunResult first =
        runScript(VANTREL_EXE, dir, s,
                  {"--record", rec, "--frames-dir", dir / "a", "--screenshot", dir / "a.png"});
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_TRUE(fs::exists(rec));
    const RunResult replay = run(VANTREL_EXE, {"--headless", "--script", rec, "--frames-dir",
                                               dir / "b", "--screenshot", dir / "b.png"});
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_TRUE(samePicture(dir / "a.png", dir / "b.png"));
    size_t frames = 0;
    for (const auto& entry : fs::directory_iterator(dir / "a")) {
        frames++;
        const std::string name = entry.path().filename();
        ASSERT_TRUE(fs::exists(dir.path() / "b" / name)) << name << " missing from the replay";
        EXPECT_TRUE(samePicture(entry.path().string(), (dir.path() / "b" / name).string()));
    }
    size_t replayed = 0;
    for (const auto& entry : fs::directory_iterator(dir / "b")) replayed += entry.is_regular_file();
    EXPECT_EQ(frames, replayed);
    // 37 frames before the one in which Start ends the session, and the start-up picture.
    EXPECT_EQ(frames, 38u);
    // Frame 14 shows the first stroke's two segments: the session did draw.
    EXPECT_FALSE(matches(dir / "a/frame-000014.png", blankDrawing()));
}

TEST(Scripts, FilesThatCannotBeWrittenGiveStatusOne) {
    TempDir dir;
    const std::string missing = dir / "no-such-folder";
    struct Case {
        const char* what;
        std::string script;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases{
        {"--screenshot", "remote 0 on\nframe 2\n", {"--screenshot", missing + "/end.png"}},
        {"screenshot command", "remote 0 on\nframe\nscreenshot " + missing + "/x.png\nframe\n", {}},
        {"--record", "remote 0 on\nframe 2\n", {"--record", missing + "/rec.vscript"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = runScript(VANTREL_EXE, dir, c.script, c.args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(missing), std::string::npos)
            << "the message names the file: " << r.err;
    }
}

TEST(Scripts, CommandLine) {
    const RunResult help = run(VANTREL_EXE, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--script"), std::string::npos);
    EXPECT_EQ(run(VANTREL_ALT_EXE, {"--version"}).status, 0);
    const RunResult unknown = run(VANTREL_EXE, {"--headless", "--no-such-option"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_FALSE(unknown.err.empty());
    TempDir dir;
    const RunResult noScript =
        run(VANTREL_EXE, {"--headless", "--script", dir / "missing.vscript"});
    EXPECT_EQ(noScript.status, 2) << noScript.err;
    EXPECT_NE(noScript.err.find("missing.vscript"), std::string::npos);
}

// An empty value (an unset shell variable) is a usage error, never "not given": a replay
// must not turn into a live session, nor an output be silently skipped.
TEST(Scripts, EmptyOptionValuesAreUsageErrors) {
    TempDir dir;
    const std::string script = dir / "s.vscript";
    std::ofstream(script) << "remote 0 on\nframe\n";
    const std::vector<std::vector<std::string>> cases{
        {"--headless", "--script", ""},
        {"--headless", "--script", script, "--screenshot", ""},
        {"--headless", "--script", script, "--record", ""},
        {"--headless", "--script", script, "--frames-dir", ""},
        {"--headless", "--script", script, "--tv", ""},
        {"--headless", "--script", script, "--input", ""},
        {"--headless", "--script", script, "--save-dir", ""},
        {"--headless", "--script", script, "--calibration", ""},
        {"--script", script, "--scale", ""},
        {"--script", script, "--sim-light", ""},
        {"--pair", "--adapter", ""},
    };
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(args[args.size() - 2]);
        const RunResult r = run(VANTREL_EXE, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(args[args.size() - 2] + " was given an empty value"),
                  std::string::npos)
            << r.err;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1) << "nothing written";
}

TEST(Scripts, OptionsTheModeWouldIgnoreAreUsageErrors) {
    TempDir dir;
    const std::string script = dir / "s.vscript";
    std::ofstream(script) << "remote 0 on\nframe\n";
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const std::vector<Case> cases{
        {{"--list-remotes", "--headless", "--script", script}, "--list-remotes only lists"},
        {{"--list-remotes", "--screenshot", dir / "x.png"}, "(not --screenshot)"},
        {{"--check-display", "--headless"}, "--check-display only says"},
        {{"--check-display", "--list-remotes"}, "only"},
        {{"--headless", "--fullscreen", "--script", script}, "--fullscreen is for the window"},
        {{"--headless", "--scale", "3", "--script", script}, "--scale is for the window"},
        {{"--script", script, "--sim-light", "5,5"}, "--sim-light is for the simulated Remotes"},
        {{"--input", "wiimote", "--sim-view", "300,200,700,210,290,560,720,580"},
         "--sim-view is for the simulated Remotes, which do not play here: --input wiimote"},
        {{"--timeout", "5"}, "--timeout goes with --pair, which pairs the Wii Remotes"},
        {{"--pair", "--list-remotes"}, "--list-remotes only lists"},
        {{"--pair", "--remotes", "2", "--record", dir / "r.vscript"},
         "--pair only pairs the Wii Remotes through Bluetooth; it takes --timeout, --remotes and "
         "--adapter, and no other option (not --record)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const RunResult r = run(VANTREL_EXE, c.args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << "nothing was listed or checked";
    }
}

// Paths with '#' and spaces are quoted; a recording quotes them too, so that its replay
// writes the same files.
TEST(Scripts, ScreenshotPathsMayHoldHashesAndSpacesInQuotes) {
    TempDir dir;
    const std::string odd = dir / "my picture #1.png";
    const std::string text =
        "remote 0 on\nremote 1 on\nframe\nscreenshot \"" + odd + "\"   # the title\nframe\n";
    const RunResult r = runScript(VANTREL_EXE, dir, text, {"--record", dir / "rec.vscript"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(matches(odd, titleScreen(false, 1, 0, true), {kCreditBlock}));
    fs::remove(odd);
    const RunResult replay = run(VANTREL_EXE, {"--headless", "--script", dir / "rec.vscript"});
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_TRUE(matches(odd, titleScreen(false, 1, 0, true), {kCreditBlock}));

    // Unquoted, the '#' would start a comment and the picture go to another file.
    const RunResult cut = runScript(VANTREL_EXE, dir, "frame\nscreenshot " + dir / "out#1.png\n");
    EXPECT_EQ(cut.status, 2);
    EXPECT_NE(cut.err.find("write a path that holds '#' or spaces in double quotes"),
              std::string::npos)
        << cut.err;
    EXPECT_FALSE(fs::exists(dir / "out"));
}

// Whatever the script's file is, memory stays bounded and the answer comes at once.
TEST(Scripts, ScriptInputIsBounded) {
    TempDir dir;
    const std::string sparse = dir / "sparse.vscript";
    { std::ofstream(sparse) << ""; }
    fs::resize_file(sparse, uint64_t{4} << 30);  // 4 GiB of zeros, on no disk space
    std::string big;
    for (const std::string line = "# " + std::string(1000, '-') + "\n"; big.size() <= 65u << 20;)
        big += line;
    std::ofstream(dir / "big.vscript") << big;
    struct Case {
        std::string script;
        std::string input;
        std::string says;
    };
    const std::vector<Case> cases{
        {"/dev/zero", "/dev/null", "/dev/zero:1: the line is longer than 16384 bytes"},
        {sparse, "/dev/null", sparse + ":1: the line is longer than 16384 bytes"},
        {dir / "big.vscript", "/dev/null", "the script is larger than 64 MiB"},
        {"/dev/stdin", dir / "big.vscript", "/dev/stdin: the script is larger than 64 MiB"},
        {dir.path().string(), "/dev/null", " is a folder, not a script"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        RunSetup setup;
        setup.input = c.input;
        const RunResult r = run(VANTREL_EXE, {"--headless", "--script", c.script}, setup);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // A script on standard input works as a file does.
    std::ofstream(dir / "short.vscript") << "remote 0 on\nremote 1 on\nframe 2\n";
    RunSetup piped;
    piped.input = dir / "short.vscript";
    const RunResult r =
        run(VANTREL_EXE, {"--headless", "--script", "/dev/stdin", "--screenshot", dir / "end.png"},
            piped);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(matches(dir / "end.png", titleScreen(false, 1, 0, true), {kCreditBlock}));
}

}  // namespace
}  // namespace e2e
