// The files a run writes: two outputs never name one file nor the script being read (a usage
// error before anything runs, and every file left as it was); a write that fails leaves the
// old file whole and says which file and why.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "harness.h"

namespace e2e {
namespace {

std::vector<std::string> entries(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Outputs, TwoOutputsForOneFileOrAnOutputForTheScriptAreRefused) {
    const std::string script = "remote 0 on\nframe 2\n";
    struct Case {
        const char* what;
        std::vector<std::string> args;  // "@" stands for the folder
        std::string scriptExtra;        // lines added to the script
        const char* says;
    };
    const std::vector<Case> cases{
        {"--screenshot and --record",
         {"--screenshot", "@/same.out", "--record", "@/same.out"},
         "",
         "--record and --screenshot both write @/same.out; give each its own file"},
        {"--screenshot over the script",
         {"--screenshot", "@/s.vscript"},
         "",
         "--screenshot names the script being read (@/s.vscript); give it another name"},
        {"--record over the script",
         {"--record", "@/./s.vscript"},
         "",
         "--record names the script being read (@/./s.vscript); give it another name"},
        {"--record through a link to the script",
         {"--record", "@/link.vscript"},
         "",
         "--record names the script being read"},
        {"a screenshot line over the script",
         {},
         "screenshot \"@/s.vscript\"\n",
         "@/s.vscript:3: screenshot names the script being read"},
        {"a screenshot line over the recording",
         {"--record", "@/same.out"},
         "screenshot @/same.out\n",
         "@/s.vscript:3: screenshot and --record both write @/same.out"},
        {"--screenshot over a numbered frame",
         {"--frames-dir", "@/frames", "--screenshot", "@/frames/frame-000001.png"},
         "",
         "is one of the files --frames-dir writes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto at = [&dir](std::string text) {
            for (size_t p; (p = text.find('@')) != std::string::npos;)
                text.replace(p, 1, dir.path().string());
            return text;
        };
        const std::string text = script + at(c.scriptExtra);
        std::ofstream(dir / "same.out") << "keep me";
        fs::create_symlink(dir / "s.vscript", dir / "link.vscript");
        std::vector<std::string> args;
        for (const std::string& a : c.args) args.push_back(at(a));
        const RunResult r = runScript(VANTREL_EXE, dir, text, args, "s.vscript");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(at(c.says)), std::string::npos) << r.err;
        EXPECT_EQ(readFile(dir / "s.vscript"), text);
        EXPECT_EQ(readFile(dir / "same.out"), "keep me");
        EXPECT_EQ(entries(dir),
                  (std::vector<std::string>{"link.vscript", "s.vscript", "same.out"}));
    }
    // Any number of outputs may go to the null device.
    TempDir dir;
    const RunResult r =
        runScript(VANTREL_EXE, dir, script, {"--screenshot", "/dev/null", "--record", "/dev/null"});
    EXPECT_EQ(r.status, 0) << r.err;

    // The save folder clashes only with a name a save can take.
    const RunResult demo =
        runScript(VANTREL_EXE, dir, script,
                  {"--screenshot", dir / "vantrel-demo.png", "--save-dir", dir.path().string()});
    EXPECT_EQ(demo.status, 0) << demo.err;
    const RunResult save = runScript(VANTREL_EXE, dir, script,
                                     {"--screenshot", dir / "vantrel-2024-03-05-090807-2.png",
                                      "--save-dir", dir.path().string()});
    EXPECT_EQ(save.status, 2);
    EXPECT_NE(save.err.find("is one of the files --save-dir writes"), std::string::npos)
        << save.err;
}

// The frames are the program's own names in a folder: a link named like one is replaced, never
// followed. The paths the user gives follow links, a dangling one to the file it names, which
// is then compared with the other outputs.
TEST(Outputs, LinksInTheFramesFolderAreReplacedAndTheUsersPathsFollowed) {
    TempDir dir;
    const std::string script = "remote 0 on\nremote 1 on\nframe 4\n";
    std::ofstream(dir / "s.vscript") << script;
    fs::create_directory(dir / "frames");
    fs::create_symlink("../s.vscript", dir / "frames/frame-000003.png");
    fs::create_symlink("../rec.vscript", dir / "frames/frame-000002.png");
    const RunResult r =
        run(VANTREL_EXE, {"--headless", "--script", dir / "s.vscript", "--frames-dir",
                          dir / "frames", "--record", dir / "rec.vscript"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(readFile(dir / "s.vscript") == script) << "the script was written over";
    EXPECT_TRUE(readFile(dir / "rec.vscript").rfind("# Vantrel session\n", 0) == 0)
        << "the recording was written over";
    for (const char* frame : {"frames/frame-000002.png", "frames/frame-000003.png"}) {
        EXPECT_FALSE(fs::is_symlink(dir / frame)) << frame;
        EXPECT_TRUE(readPng(dir / frame).ok()) << frame;
    }

    // A dangling link that leads to the recording's file is that file.
    fs::create_symlink("later.vscript", dir / "shot.png");
    const RunResult clash =
        run(VANTREL_EXE, {"--headless", "--script", dir / "s.vscript", "--screenshot",
                          dir / "shot.png", "--record", dir / "later.vscript"});
    EXPECT_EQ(clash.status, 2);
    EXPECT_NE(clash.err.find("both write"), std::string::npos) << clash.err;
    EXPECT_FALSE(fs::exists(dir / "later.vscript"));

    // --record and --screenshot at a dangling link both make the file it names.
    for (const std::string option : {"--record", "--screenshot"}) {
        SCOPED_TRACE(option);
        const std::string link = dir / ("link" + option), made = dir / ("made" + option);
        fs::create_symlink(made, link);
        const RunResult w =
            run(VANTREL_EXE, {"--headless", "--script", dir / "s.vscript", option, link});
        ASSERT_EQ(w.status, 0) << w.err;
        EXPECT_TRUE(fs::is_symlink(link)) << "the link was replaced";
        EXPECT_FALSE(readFile(made).empty());
    }
}

// A pipe given as an output is never waited on for ever: one that nothing reads is an error at
// once, and a wait for a reader that has stopped reading ends with the session's signal. The
// board and the other outputs are written all the same.
TEST(Outputs, APipeIsNeverWaitedOnPastTheEnd) {
    TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(dir / "s.vscript") << calibrateScript() + penAtPixel(200, 200) + "frame\n" +
                                            penAtPixel(300, 260) + "frame\n" + penOff() + "frame\n";
    const RunResult nobody = run(VANTREL_EXE, {"--headless", "--script", dir / "s.vscript",
                                               "--screenshot", fifo, "--save-dir", dir / "saves"});
    EXPECT_EQ(nobody.status, 1);
    EXPECT_NE(nobody.err.find("cannot write " + fifo + ": it is a pipe that nothing reads"),
              std::string::npos)
        << nobody.err;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "saves"), {}), 1) << "the board was lost";

    // A reader that never reads: the recording fills the pipe and waits, until SIGTERM.
    std::string s = calibrateScript();
    for (int i = 0; i < 20000; i++) s += penAtPixel(100 + i % 400, 100 + i % 300) + "frame\n";
    s += "frame 1000000000\n";
    std::ofstream(dir / "long.vscript") << s;
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    RunSetup setup;
    setup.signal = SIGTERM;
    // The pipe is full when a writer of its own could not write (how many bytes that takes
    // depends on the writes, and a busy machine makes them small), and the program waits once
    // it is in poll(): a write that just fitted leaves it running on to its next flush.
    const int probe = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    setup.signalOnceTrue = [reader, probe](pid_t program) {
        int queued = 0;
        pollfd room{probe, POLLOUT, 0};
        return ioctl(reader, FIONREAD, &queued) == 0 && queued > 0 && poll(&room, 1, 0) == 0 &&
               readFile("/proc/" + std::to_string(program) + "/wchan") == "do_sys_poll";
    };
    const RunResult stalled = run(VANTREL_EXE,
                                  {"--headless", "--script", dir / "long.vscript", "--record", fifo,
                                   "--screenshot", dir / "end.png"},
                                  setup);
    ::close(probe);
    ::close(reader);
    EXPECT_TRUE(stalled.status == 1 || stalled.status == 128 + SIGTERM) << stalled.status;
    EXPECT_NE(stalled.err.find("cannot write " + fifo +
                               ": the program was ended while it waited for whatever reads it"),
              std::string::npos)
        << stalled.err;
    EXPECT_TRUE(readPng(dir / "end.png").ok());
}

// A full disk, as the kernel reports it to a program past its file size limit (EFBIG).
TEST(Outputs, AWriteThatFailsLeavesTheOldFileWhole) {
    TempDir dir;
    const std::string script = "remote 0 on\nremote 1 on\nframe 2\n";
    fs::create_directory(dir / "frames");
    ASSERT_EQ(runScript(VANTREL_EXE, dir, script,
                        {"--screenshot", dir / "keep.png", "--frames-dir", dir / "frames"})
                  .status,
              0);
    const std::string picture = readFile(dir / "keep.png");
    const std::string frame = readFile(dir / "frames/frame-000002.png");
    ASSERT_GT(picture.size(), 4096u);

    RunSetup full;
    full.fileSizeLimit = 4096;
    for (const std::vector<std::string>& outputs :
         {std::vector<std::string>{"--screenshot", dir / "keep.png"},
          std::vector<std::string>{"--frames-dir", dir / "frames"}}) {
        std::vector<std::string> args{"--headless", "--script", dir / "session.vscript"};
        args.insert(args.end(), outputs.begin(), outputs.end());
        const RunResult r = run(VANTREL_EXE, args, full);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    }
    EXPECT_EQ(readFile(dir / "keep.png"), picture);
    EXPECT_EQ(readFile(dir / "frames/frame-000002.png"), frame);
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        EXPECT_NE(e.path().filename().string()[0], '.') << "a temporary was left: " << e.path();
}

// A full disk while recording: the recording is cut back to the last whole frame on the disk,
// the message says how far it goes, and what is left replays.
TEST(Outputs, ARecordingCutShortByAFullDiskStillReplays) {
    TempDir dir;
    std::string s = calibrateScript();
    for (int i = 0; i < 600; i++) s += penAtPixel(100 + i % 400, 100 + i % 300) + "frame\n";
    std::ofstream(dir / "s.vscript") << s;
    const std::string rec = dir / "rec.vscript";
    RunSetup full;
    full.fileSizeLimit = 4096;
    const RunResult r =
        run(VANTREL_EXE, {"--headless", "--script", dir / "s.vscript", "--record", rec}, full);
    EXPECT_EQ(r.status, 1);
    const std::string text = readFile(rec);
    ASSERT_FALSE(text.empty()) << r.err;
    EXPECT_EQ(text.back(), '\n') << "a part-written line was left";
    long frames = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("frame", 0) == 0) frames += line == "frame" ? 1 : std::stol(line.substr(6));
    const std::string says = "vantrel: cannot write " + rec + ": File too large; it holds the ";
    const std::string said = says + (frames == 0 ? "session's start and no frame of it\n"
                                                 : "session's first " + std::to_string(frames) +
                                                       " frames, which replay\n");
    EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
    const RunResult replay = run(VANTREL_EXE, {"--headless", "--script", rec});
    EXPECT_EQ(replay.status, 0) << replay.err;
}

TEST(Outputs, WriteErrorsNameTheFileAndTheSystemsReason) {
    TempDir dir;
    const std::string script = "remote 0 on\nframe 2\n";
    const RunResult full = runScript(VANTREL_EXE, dir, script, {"--screenshot", "/dev/full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(afterWhoPlays(full.err), "vantrel: cannot write /dev/full: No space left on device\n")
        << "in the system's words, with nothing of the PNG library's";
    const RunResult notFolder = runScript(VANTREL_EXE, dir, script, {"--frames-dir", "/dev/null"});
    EXPECT_EQ(notFolder.status, 1);
    EXPECT_EQ(afterWhoPlays(notFolder.err),
              "vantrel: cannot write the frames: /dev/null is not a folder; give --frames-dir a "
              "folder (made if missing)\n");
}

}  // namespace
}  // namespace e2e
