// Files are written one way: whole, synced, and only then under their name; new files never
// over another.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ending_signal.h"
#include "files/file_claims.h"
#include "files/folder.h"
#include "files/output_file.h"
#include "files/png_file.h"
#include "files/system_calls.h"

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

// While a file is written nothing in its folder shows it, and a file never finished (the
// program killed, the writer failed) leaves nothing behind.
TEST_F(OutputFiles, AFileHasNoNameUntilItIsWholeAndLeavesNoTrace) {
    const fs::path target = dir / "picture.png";
    std::string error;
    {
        std::unique_ptr<OutputFile> file = OutputFile::open(target, &error);
        ASSERT_TRUE(file) << error;
        put(file->stream(), "new");
        std::fflush(file->stream());
        EXPECT_EQ(entries(), 0) << "the file being written has a name in the folder";
    }
    EXPECT_EQ(entries(), 0);
    ASSERT_TRUE(writeWholeFile(
        target, [](std::FILE* f, std::string*) { return put(f, "new"); }, &error))
        << error;
    EXPECT_EQ(entries(), 1);
    EXPECT_EQ(read(target), "new");
}

// Any name the system allows, up to 255 bytes, can be written: a temporary's name never makes
// it too long.
TEST_F(OutputFiles, TheLongestNameTheSystemAllowsIsWritten) {
    const fs::path target = dir / (std::string(251, 'n') + ".png");
    std::string error;
    EXPECT_TRUE(writeWholeFile(
        target, [](std::FILE* f, std::string*) { return put(f, "new"); }, &error))
        << error;
    EXPECT_EQ(read(target), "new");
}

// The calls a write makes, and file systems that lack a call, made up on the real one.
class RecordedCalls : public FileCalls {
   public:
    bool noNamelessFiles = false;
    bool noRenameThatRefuses = false;
    bool noHardLinks = false;
    long writeRoom = -1;  // bytes that may be written before the disk is full; -1: no limit
    // Runs before each call that gives a file its name, with the name it is to take.
    std::function<void(const std::string& name)> beforeNaming;
    std::vector<std::string> log;

    int openat(int folder, const char* path, int flags, mode_t mode) override {
        const bool nameless = (flags & O_TMPFILE) == O_TMPFILE;
        if (nameless && noNamelessFiles) {
            errno = EOPNOTSUPP;
            return -1;
        }
        const int fd = FileCalls::openat(folder, path, flags, mode);
        if (fd >= 0 && (flags & O_DIRECTORY) != 0 && !nameless) folders_.push_back(fd);
        log.push_back(nameless ? "open nameless" : (flags & O_CREAT) ? "open hidden" : "open");
        return fd;
    }
    ssize_t write(int fd, const void* data, size_t size) override {
        if (writeRoom >= 0 && static_cast<long>(size) > writeRoom) {
            log.push_back("write (full)");
            errno = ENOSPC;
            return -1;
        }
        if (writeRoom >= 0) writeRoom -= static_cast<long>(size);
        log.push_back("write");
        return FileCalls::write(fd, data, size);
    }
    int fsync(int fd) override {
        const bool folder = std::find(folders_.begin(), folders_.end(), fd) != folders_.end();
        log.push_back(folder ? "sync folder" : "sync file");
        return FileCalls::fsync(fd);
    }
    int close(int fd) override {
        folders_.erase(std::remove(folders_.begin(), folders_.end(), fd), folders_.end());
        return FileCalls::close(fd);
    }
    int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) override {
        if (noHardLinks && (flags & AT_SYMLINK_FOLLOW) == 0) {
            errno = EPERM;
            return -1;
        }
        named(to);
        log.push_back("link");
        return FileCalls::linkat(fromFolder, from, toFolder, to, flags);
    }
    int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                  unsigned int flags) override {
        if (noRenameThatRefuses && flags != 0) {
            errno = EINVAL;
            return -1;
        }
        named(to);
        log.push_back(flags != 0 ? "rename refusing" : "rename");
        return FileCalls::renameat2(fromFolder, from, toFolder, to, flags);
    }

   private:
    void named(const char* to) {
        const std::string name = fs::path(to).filename().string();
        if (beforeNaming && name.rfind(".vantrel-", 0) != 0) beforeNaming(name);
    }
    std::vector<int> folders_;
};

class UsingCalls {
   public:
    explicit UsingCalls(FileCalls* calls) : before_(useFileCalls(calls)) {}
    ~UsingCalls() { useFileCalls(before_); }
    UsingCalls(const UsingCalls&) = delete;
    UsingCalls& operator=(const UsingCalls&) = delete;

   private:
    FileCalls* before_;
};

size_t indexOf(const std::vector<std::string>& log, const std::string& call, bool last = false) {
    const auto it = last ? std::find(log.rbegin(), log.rend(), call).base() - 1
                         : std::find(log.begin(), log.end(), call);
    return static_cast<size_t>(it - log.begin());
}

// A power cut leaves the old file or the new one: the new one is on the disk before it takes
// the name, and the name is on the disk after. Without the sync, a file made by default
// (ext4's delayed allocation) may be empty after the cut.
TEST_F(OutputFiles, TheFileIsSyncedBeforeItTakesItsName) {
    struct Case {
        const char* what;
        bool nameless;
        bool exists;  // an old file is replaced
    };
    const Case cases[] = {
        {"a new file", true, false},
        {"over an old file", true, true},
        {"a new file where files cannot be nameless", false, false},
        {"over an old file where files cannot be nameless", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path target = dir / "out.png";
        fs::remove(target);
        if (c.exists) write(target, "old");
        RecordedCalls calls;
        calls.noNamelessFiles = !c.nameless;
        std::string error;
        {
            UsingCalls using_(&calls);
            ASSERT_TRUE(writeWholeFile(
                target, [](std::FILE* f, std::string*) { return put(f, "new"); }, &error))
                << error;
        }
        EXPECT_EQ(read(target), "new");
        const std::vector<std::string>& log = calls.log;
        const size_t named = std::min(indexOf(log, "link"), indexOf(log, "rename"));
        ASSERT_LT(named, log.size()) << "the file never took its name";
        EXPECT_LT(indexOf(log, "write", true), indexOf(log, "sync file"));
        EXPECT_LT(indexOf(log, "sync file"), named) << "synced only after it took the name";
        EXPECT_LT(named, indexOf(log, "sync folder", true));
    }

    // A stream of frames is only flushed: no sync at all.
    RecordedCalls calls;
    std::string error;
    {
        UsingCalls using_(&calls);
        ASSERT_TRUE(writeWholeFile(
            dir / "frame.png", [](std::FILE* f, std::string*) { return put(f, "frame"); }, &error,
            {OutputFile::Durability::kFlushed, OutputFile::Links::kReplace}));
    }
    EXPECT_EQ(indexOf(calls.log, "sync file"), calls.log.size());
    EXPECT_EQ(indexOf(calls.log, "sync folder"), calls.log.size());
}

// A new file takes the first name nothing has, whatever has the others (a file, a link that
// leads nowhere), and even when another program makes the name just before it is taken; on a
// file system that cannot refuse in a rename, a link refuses instead.
TEST_F(OutputFiles, ANewFileNeverReplacesAnother) {
    struct Case {
        const char* what;
        bool noNameless, noRefusingRename, noHardLinks;
    };
    const Case cases[] = {
        {"nameless until it is named", false, false, false},
        {"a hidden temporary renamed", true, false, false},
        {"a hidden temporary linked", true, true, false},
        {"neither refusing rename nor hard links", true, true, true},
    };
    const auto nameFor = [](int n) { return "pic-" + std::to_string(n) + ".png"; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directory(dir);
        write(dir / "pic-1.png", "somebody's");
        fs::create_symlink(dir / "nowhere", dir / "pic-2.png");
        RecordedCalls calls;
        calls.noNamelessFiles = c.noNameless;
        calls.noRenameThatRefuses = c.noRefusingRename;
        calls.noHardLinks = c.noHardLinks;
        // Another program saves as pic-3.png at the last moment.
        calls.beforeNaming = [this, &c](const std::string& name) {
            if (name == "pic-3.png" && !c.noHardLinks) write(dir / name, "another program's");
        };
        std::string placed, error;
        {
            UsingCalls using_(&calls);
            std::unique_ptr<OutputFile> file = OutputFile::create(dir.string(), &error);
            ASSERT_TRUE(file) << error;
            put(file->stream(), "mine");
            ASSERT_TRUE(file->finishAsNew(nameFor, 10, &placed, &error)) << error;
        }
        const std::string expected = c.noHardLinks ? "pic-3.png" : "pic-4.png";
        EXPECT_EQ(placed, (dir / expected).string());
        EXPECT_EQ(read(dir / expected), "mine");
        EXPECT_EQ(read(dir / "pic-1.png"), "somebody's");
        EXPECT_TRUE(fs::is_symlink(dir / "pic-2.png"));
        EXPECT_FALSE(fs::exists(dir / "nowhere"));
        if (!c.noHardLinks) {
            EXPECT_EQ(read(dir / "pic-3.png"), "another program's");
        }
        EXPECT_EQ(entries(), c.noHardLinks ? 3 : 4) << "a temporary was left";
    }

    // Every name taken: said, and nothing left.
    const int before = entries();
    std::string placed, error;
    std::unique_ptr<OutputFile> file = OutputFile::create(dir.string(), &error);
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->finishAsNew(nameFor, 2, &placed, &error));
    EXPECT_EQ(placed, (dir / "pic-2.png").string());
    EXPECT_NE(error.find("taken"), std::string::npos) << error;
    file.reset();
    EXPECT_EQ(entries(), before);
}

// The program's own names (the frames) replace whatever has them, a link itself and not what it
// leads to; a path the user gave is followed, a dangling link to the file it names.
TEST_F(OutputFiles, LinksAreFollowedOnlyForPathsTheUserGave) {
    write(dir / "script.vscript", "frame\n");
    fs::create_symlink("script.vscript", dir / "frame-000003.png");
    std::string error;
    const auto frame = [](std::FILE* f, std::string*) { return put(f, "frame"); };
    ASSERT_TRUE(writeWholeFile(dir / "frame-000003.png", frame, &error,
                               {OutputFile::Durability::kFlushed, OutputFile::Links::kReplace}));
    EXPECT_FALSE(fs::is_symlink(dir / "frame-000003.png"));
    EXPECT_EQ(read(dir / "frame-000003.png"), "frame");
    EXPECT_EQ(read(dir / "script.vscript"), "frame\n");

    fs::create_directory(dir / "sub");
    fs::create_symlink("sub/later.png", dir / "dangling.png");
    ASSERT_TRUE(writeWholeFile(dir / "dangling.png", frame, &error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.png"));
    EXPECT_EQ(read(dir / "sub/later.png"), "frame");

    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    EXPECT_FALSE(writeWholeFile(dir / "loop-a", frame, &error));
    EXPECT_EQ(error, "Too many levels of symbolic links");
}

// A pipe that nothing reads is refused at once; one whose reader stops reading is waited on
// only until an ending signal comes.
TEST_F(OutputFiles, APipeIsNeverWaitedOnPastAnEndingSignal) {
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string error;
    EXPECT_FALSE(OutputFile::open(fifo, &error));
    EXPECT_EQ(error, "it is a pipe that nothing reads");

    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::unique_ptr<OutputFile> file = OutputFile::open(fifo, &error);
    ASSERT_TRUE(file) << error;
    endingSignal = SIGTERM;
    const std::string lots(1 << 20, 'x');  // more than a pipe holds
    std::fwrite(lots.data(), 1, lots.size(), file->stream());
    EXPECT_FALSE(file->finish(&error));
    endingSignal = 0;
    EXPECT_EQ(error, "the program was ended while it waited for whatever reads it");
    ::close(reader);
    struct stat st {};
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe stays a pipe";
}

// A write that fails after a publish takes nothing of its part-written piece onto the disk.
TEST_F(OutputFiles, AFailedWriteIsCutBackToWhatWasPublished) {
    const fs::path target = dir / "session.vscript";
    RecordedCalls calls;
    UsingCalls using_(&calls);
    std::string error;
    std::unique_ptr<OutputFile> file = OutputFile::open(target, &error);
    ASSERT_TRUE(file);
    put(file->stream(), "# Vantrel session\nframe 3\n");
    ASSERT_TRUE(file->publish(&error)) << error;
    calls.writeRoom = 0;
    put(file->stream(), "dots 1 53");
    EXPECT_FALSE(file->publish(&error));
    EXPECT_EQ(error, "No space left on device");
    ASSERT_TRUE(file->cutBackToPublished(&error)) << error;
    file.reset();
    EXPECT_EQ(read(target), "# Vantrel session\nframe 3\n");
}

}  // namespace
}  // namespace vantrel
