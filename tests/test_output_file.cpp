// Files are written one way: to a temporary in the same folder, then renamed into place.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/file_claims.h"
#include "files/folder.h"
#include "files/output_file.h"
#include "files/png_file.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

class OutputFiles : public ::testing::Test {
   protected:
    fs::path dir;
    void SetUp() override {
        char name[] = "/tmp/vantrel-output-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string read(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
    int entries() { return static_cast<int>(std::distance(fs::directory_iterator(dir), {})); }
};

bool put(std::FILE* f, const std::string& text) {
    return std::fputs(text.c_str(), f) != EOF;
}

TEST_F(OutputFiles, AFinishedFileReplacesTheOldOneAndAFailedOneLeavesItAlone) {
    const fs::path target = dir / "picture.png";
    write(target, "old");
    chmod(target.c_str(), 0640);
    std::string error;
    ASSERT_TRUE(writeWholeFile(
        target, [](std::FILE* f, std::string*) { return put(f, "new"); }, &error))
        << error;
    EXPECT_EQ(read(target), "new");
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the old file's mode is kept";

    // The writer fails half-way: the old file is as it was, and no temporary is left.
    EXPECT_FALSE(writeWholeFile(
        target,
        [](std::FILE* f, std::string* why) {
            put(f, "half");
            *why = "the encoder gave up";
            return false;
        },
        &error));
    EXPECT_EQ(error, "the encoder gave up");
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(entries(), 1);

    // Never finished (the program died): the same.
    {
        std::unique_ptr<OutputFile> file = OutputFile::open(target, &error);
        ASSERT_TRUE(file);
        put(file->stream(), "never finished");
    }
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(entries(), 1);
}

TEST_F(OutputFiles, PublishPutsTheFileInPlaceAndLaterWritesGoOnIntoIt) {
    const fs::path target = dir / "session.vscript";
    std::string error;
    std::unique_ptr<OutputFile> file = OutputFile::open(target, &error);
    ASSERT_TRUE(file);
    put(file->stream(), "# Vantrel session\n");
    EXPECT_FALSE(fs::exists(target));
    ASSERT_TRUE(file->publish(&error)) << error;
    EXPECT_EQ(read(target), "# Vantrel session\n");
    put(file->stream(), "frame\n");
    ASSERT_TRUE(file->publish(&error));
    EXPECT_EQ(read(target), "# Vantrel session\nframe\n");
    put(file->stream(), "frame 2\n");
    ASSERT_TRUE(file->finish(&error));
    EXPECT_EQ(read(target), "# Vantrel session\nframe\nframe 2\n");
    EXPECT_EQ(entries(), 1);
}

TEST_F(OutputFiles, LinksAreFollowedAndDevicesWrittenInPlace) {
    const fs::path real = dir / "real.png";
    const fs::path link = dir / "link.png";
    write(real, "old");
    fs::create_symlink(real, link);
    std::string error;
    ASSERT_TRUE(writeWholeFile(
        link, [](std::FILE* f, std::string*) { return put(f, "new"); }, &error));
    EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
    EXPECT_EQ(read(real), "new");

    // A full device is reported as such, and stays the device it was.
    EXPECT_FALSE(writeWholeFile(
        "/dev/full", [](std::FILE* f, std::string*) { return put(f, "picture"); }, &error));
    EXPECT_EQ(error, "No space left on device");
    struct stat st {};
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    EXPECT_FALSE(OutputFile::open(dir, &error));
    EXPECT_EQ(error, "Is a directory");
    EXPECT_FALSE(OutputFile::open(dir / "no-such-folder" / "x.png", &error));
    EXPECT_EQ(error, "No such file or directory");
}

// libpng's own write errors come back with the system's reason, and libpng says nothing.
TEST_F(OutputFiles, APictureThatCannotBeWrittenSaysWhy) {
    std::vector<u16> canvas(640 * 480, 0xf00f);
    std::string error;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(writePng("/dev/full", canvas.data(), &error, PngUse::kKept));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(error, "No space left on device");
}

TEST_F(OutputFiles, AFolderIsMadeWhenMissingAndAnythingElseIsRefused) {
    std::string error;
    EXPECT_TRUE(makeFolders(dir / "frames", 0777, &error));
    EXPECT_TRUE(fs::is_directory(dir / "frames"));
    EXPECT_TRUE(makeFolders(dir / "frames", 0777, &error)) << "there already";
    EXPECT_FALSE(makeFolders("/dev/null", 0777, &error));
    EXPECT_EQ(error, "/dev/null is not a folder");
    write(dir / "file", "x");
    EXPECT_FALSE(makeFolders(dir / "file", 0777, &error));
    EXPECT_EQ(error, (dir / "file").string() + " is not a folder");
}

bool frameName(const std::string& name) {
    return name.rfind("frame-", 0) == 0;
}

// Two names for one file are found however they are spelled; different files are let be.
TEST_F(OutputFiles, ClaimsFindOneFileUnderTwoNames) {
    write(dir / "script.vs", "frame\n");
    write(dir / "old.png", "x");
    fs::create_symlink(dir / "script.vs", dir / "link.vs");
    fs::create_hard_link(dir / "old.png", dir / "hard.png");
    fs::create_directory(dir / "sub");
    const std::string d = dir.string();
    struct Case {
        const char* what;
        std::string first, second;
        bool firstIsInput;
        std::string says;  // empty: no clash
    };
    const std::vector<Case> cases{
        {"the same new file", d + "/a.png", d + "/a.png", false,
         "--second and --first both write " + d + "/a.png; give each its own file"},
        {"spelled another way", d + "/a.png", d + "/sub/../a.png", false, "both write"},
        {"relative and absolute", d + "/a.png", "a.png", false, "both write"},
        {"a hard link", d + "/old.png", d + "/hard.png", false, "both write"},
        {"the script through a link", d + "/script.vs", d + "/link.vs", true,
         "--second names the script being read (" + d + "/link.vs); give it another name"},
        {"the script itself", d + "/script.vs", d + "/./script.vs", true,
         "names the script being read"},
        {"two files", d + "/a.png", d + "/b.png", false, ""},
        {"a file and its folder's namesake", d + "/sub", d + "/sub.png", false, ""},
        {"the null device twice", "/dev/null", "/dev/null", false, ""},
    };
    const fs::path cwd = fs::current_path();
    fs::current_path(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileClaims claims;
        EXPECT_EQ(
            c.firstIsInput ? claims.input("--first", c.first) : claims.output("--first", c.first),
            "");
        const std::string error = claims.output("--second", c.second);
        if (c.says.empty())
            EXPECT_EQ(error, "");
        else
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }

    // Screenshots of one script may write one picture again; a frame may not be overwritten.
    FileClaims claims;
    EXPECT_EQ(claims.output("s:1: screenshot", d + "/a.png", "script"), "");
    EXPECT_EQ(claims.output("s:2: screenshot", d + "/a.png", "script"), "");
    EXPECT_NE(claims.output("--screenshot", d + "/a.png"), "");
    EXPECT_EQ(claims.outputFolder("--frames-dir", d + "/frames", frameName), "");
    EXPECT_EQ(claims.output("--record", d + "/frames/notes.vs"), "");
    EXPECT_EQ(claims.output("--screenshot", d + "/frames/frame-000001.png"),
              "--screenshot (" + d +
                  "/frames/frame-000001.png) is one of the files --frames-dir "
                  "writes in " +
                  d + "/frames; give it another name or folder");
    fs::current_path(cwd);
}

}  // namespace
}  // namespace vantrel
