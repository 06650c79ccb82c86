// Every file the program writes goes through here, and is written whole before it takes its
// name: a failure or a crash never leaves a half-written file under a real name, and the old
// file stays as it was. The file is flushed, synced and checked first. Where the file system
// allows it (O_TMPFILE), it has no name at all until then, so that nothing is left behind even
// by kill -9; elsewhere it is a hidden .vantrel-XXXXXXXXXX in the same folder, removed when it
// fails. Three ways to take the name:
//   - a path the user gave (open, Links::kFollow): symbolic links are followed, a dangling one
//     to the file it names; a device or a pipe is written in place, as it is, without waiting
//     for a pipe that nothing reads; a file there is replaced;
//   - one of the program's own names in a folder (open, Links::kReplace): whatever has the name
//     is replaced, a link itself rather than what it names;
//   - a new file (create, finishAsNew): never over anything, not even a file another program
//     makes meanwhile: the first of the names asked for that nothing has.
// Any wait (a pipe whose reader has stopped reading) ends when an ending signal is caught.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace vantrel {

// How far a finished file is sure to be kept: synced to the disk before it takes its name
// (survives a power cut), or only flushed to the system (for a stream of many pictures, where
// a sync each would cost more than the picture).
enum class OutputDurability { kSynced, kFlushed };
// Whether a link at the name is followed (a path the user gave) or replaced (our own names).
enum class OutputLinks { kFollow, kReplace };
struct OutputOptions {
    OutputDurability durability = OutputDurability::kSynced;
    OutputLinks links = OutputLinks::kFollow;
};

class OutputFile {
   public:
    using Durability = OutputDurability;
    using Links = OutputLinks;
    using Options = OutputOptions;

    // Opens `path` for writing. Null on failure, with the reason in *error.
    static std::unique_ptr<OutputFile> open(const std::string& path, std::string* error,
                                            Options options = {});
    // A new file in `folder`, synced, named by finishAsNew(). Null on failure, as open().
    static std::unique_ptr<OutputFile> create(const std::string& folder, std::string* error);
    // Unfinished: what was not published is dropped; a file never placed leaves no trace.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::FILE* stream() const { return stream_; }
    const std::string& path() const { return path_; }

    // Flushes what is written to the disk; the first call also puts the file in place under
    // its name, and later writes go on into it (a recording kept on disk while it grows).
    bool publish(std::string* error);
    // After a write failed past the last publish(): cuts the file back to what that publish
    // put on the disk, so that no part-written piece stays at its end. False for a file never
    // published, or one written in place (a pipe keeps what it was given).
    bool cutBackToPublished(std::string* error);
    // Flushes, syncs and puts the file in place, then closes it. False with the reason when any
    // step fails; the old file is then untouched unless publish() already replaced it.
    bool finish(std::string* error);
    // The same for a file from create(): it takes the first of nameFor(1), nameFor(2), ...
    // nameFor(most) that nothing in the folder has; the path taken goes to *placed. When every
    // one of them is had already, *allTaken (if given) says so.
    bool finishAsNew(const std::function<std::string(int n)>& nameFor, int most,
                     std::string* placed, std::string* error, bool* allTaken = nullptr);

   private:
    enum class Kind {
        kInPlace,   // a device or a pipe, written as it is
        kNameless,  // O_TMPFILE: no name until it is placed
        kHidden,    // a hidden temporary in the folder
    };

    OutputFile() = default;
    bool openTemporary(mode_t mode, bool keepMode, std::string* error);
    bool openInPlace(const std::string& target, bool isPipe, std::string* error);
    bool makeStream(std::string* error);
    bool flushToDisk(std::string* error);
    bool putInPlace(std::string* error);
    bool takeName(const std::string& name, bool* taken, std::string* error);
    bool closeFile(std::string* error);
    void syncFolder();
    std::string reason(int error) const;
    std::string here(const std::string& name) const;
    std::string procPath() const;
    static ssize_t writeToFile(void* self, const char* data, size_t size);

    std::string path_;    // as given, for messages
    std::string folder_;  // the folder it goes in
    std::string name_;    // its name there; empty for a new file until it is named
    Options options_;
    Kind kind_ = Kind::kHidden;
    std::string hidden_;  // the hidden temporary's name
    int fd_ = -1;
    std::FILE* stream_ = nullptr;
    bool placed_ = false;
    bool linksUnsupported_ = false;  // a file system without hard links
    bool noReplaceUnsupported_ = false;
    int writeError_ = 0;   // the system's reason the last write failed
    off_t written_ = 0;    // bytes handed to the file
    off_t published_ = 0;  // bytes on the disk as of the last publish()
};

// The system's reason for `error` (an errno value) as the messages give it: a wait for a pipe's
// reader that an ending signal cut short says so rather than "Interrupted system call".
std::string systemReason(int error);

// Writes a whole file through OutputFile: `write` fills the stream and returns false with a
// reason when it cannot. False with the reason (the system's words where there are any).
bool writeWholeFile(const std::string& path,
                    const std::function<bool(std::FILE* stream, std::string* error)>& write,
                    std::string* error, OutputFile::Options options = {});

}  // namespace vantrel
