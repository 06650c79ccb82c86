// Every file the program writes goes through here. A regular file (or a new one) is written
// to a temporary file in its own folder, flushed, synced and checked, then renamed into place:
// a failure or a crash never leaves a half-written file under the real name, and the old file
// stays as it was. A path that names something other than a regular file (a device such as
// /dev/stdout or /dev/full, a pipe) is written in place, since renaming over it would replace
// the device itself. A symbolic link is followed, and the file it names is replaced.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace vantrel {

class OutputFile {
   public:
    // How far a finished file is sure to be kept: synced to the disk before it takes its name
    // (survives a power cut), or only flushed to the system (for a stream of many pictures,
    // where a sync each would cost more than the picture).
    enum class Durability { kSynced, kFlushed };

    // Opens `path` for writing. Null on failure, with the system's reason in *error.
    static std::unique_ptr<OutputFile> open(const std::string& path, std::string* error,
                                            Durability durability = Durability::kSynced);
    // Unfinished: the temporary is removed and the old file left as it was.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::FILE* stream() const { return stream_; }
    const std::string& path() const { return path_; }

    // Flushes what is written to the disk; the first call also puts the file in place under
    // its name, and later writes go on into it (a recording kept on disk while it grows).
    bool publish(std::string* error);
    // Flushes, syncs and closes, and puts the file in place. False with the reason when any
    // step fails; the old file is then untouched unless publish() already replaced it.
    bool finish(std::string* error);

   private:
    OutputFile() = default;
    bool flushToDisk(std::string* error);
    bool putInPlace(std::string* error);

    std::string path_;       // as given, for messages
    std::string target_;     // the file it ends up as (a link followed)
    std::string temporary_;  // empty when written in place
    std::FILE* stream_ = nullptr;
    bool placed_ = false;
    Durability durability_ = Durability::kSynced;
};

// Writes a whole file through OutputFile: `write` fills the stream and returns false with a
// reason when it cannot. False with the reason (the system's words where there are any).
bool writeWholeFile(const std::string& path,
                    const std::function<bool(std::FILE* stream, std::string* error)>& write,
                    std::string* error,
                    OutputFile::Durability durability = OutputFile::Durability::kSynced);

}  // namespace vantrel
