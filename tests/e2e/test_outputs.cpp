// The files a run writes: two outputs never name one file nor the script being read (a usage
// error before anything runs, and every file left as it was); a write that fails leaves the
// old file whole and says which file and why.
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
