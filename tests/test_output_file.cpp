// Files are written one way: to a temporary in the same folder, then renamed into place.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "files/output_file.h"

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

}  // namespace
}  // namespace vantrel
