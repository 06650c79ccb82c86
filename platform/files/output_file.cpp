#include "files/output_file.h"

#include <fcntl.h>
#include <poll.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "ending_signal.h"
#include "files/links.h"
#include "files/system_calls.h"
#include "paths.h"

namespace vantrel {

namespace {

// How many hidden names to try before giving up: each is one of 36^10.
constexpr int kHiddenTries = 100;
// How often a write that waits for a pipe's reader looks for an ending signal.
constexpr int kWaitSliceMs = 100;

std::string hiddenName() {
    static std::random_device random;
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".vantrel-";
    for (int i = 0; i < 10; i++) name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

bool badName(const std::string& name) {
    return name.empty() || name == "." || name == "..";
}

}  // namespace

std::string OutputFile::here(const std::string& name) const {
    return folder_ == "/" ? "/" + name : folder_ + "/" + name;
}

std::string OutputFile::procPath() const {
    return "/proc/self/fd/" + std::to_string(fd_);
}

std::string systemReason(int error) {
    if (error == EINTR && endingSignal != 0)
        return "the program was ended while it waited for whatever reads it";
    return std::strerror(error != 0 ? error : EIO);
}

std::string OutputFile::reason(int error) const {
    return systemReason(error);
}

std::unique_ptr<OutputFile> OutputFile::open(const std::string& path, std::string* error,
                                             Options options) {
    std::unique_ptr<OutputFile> file(new OutputFile());
    file->path_ = path;
    file->options_ = options;
    std::string target = path;
    if (options.links == Links::kFollow) {
        target = followLinks(path, error);
        if (target.empty()) return nullptr;
    }
    file->folder_ = folderOf(target);
    file->name_ = nameOf(target);
    struct stat st {};
    const bool exists = lstat(target.c_str(), &st) == 0;
    if (badName(file->name_) || (exists && S_ISDIR(st.st_mode))) {
        *error = std::strerror(EISDIR);
        return nullptr;
    }
    const bool regular = exists && S_ISREG(st.st_mode);
    if (exists && !regular && options.links == Links::kFollow) {
        if (!file->openInPlace(target, S_ISFIFO(st.st_mode), error)) return nullptr;
    } else if (!file->openTemporary(regular ? st.st_mode & 07777 : 0666, regular, error)) {
        return nullptr;
    }
    if (!file->makeStream(error)) return nullptr;
    return file;
}

std::unique_ptr<OutputFile> OutputFile::create(const std::string& folder, std::string* error) {
    std::unique_ptr<OutputFile> file(new OutputFile());
    file->path_ = folder;
    file->folder_ = folder;
    if (!file->openTemporary(0666, false, error) || !file->makeStream(error)) return nullptr;
    return file;
}

bool OutputFile::openInPlace(const std::string& target, bool isPipe, std::string* error) {
    // Not blocking: a pipe that nothing reads is refused at once rather than waited on.
    fd_ = fileCalls().openat(AT_FDCWD, target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                             0);
    if (fd_ < 0) {
        *error = isPipe && errno == ENXIO ? "it is a pipe that nothing reads" : reason(errno);
        return false;
    }
    kind_ = Kind::kInPlace;
    placed_ = true;
    return true;
}

bool OutputFile::openTemporary(mode_t mode, bool keepMode, std::string* error) {
    FileCalls& calls = fileCalls();
    fd_ = calls.openat(AT_FDCWD, folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    // It takes its name through /proc; without /proc, a hidden name it is.
    if (fd_ >= 0 && access(procPath().c_str(), F_OK) != 0) {
        calls.close(fd_);
        fd_ = -1;
    }
    kind_ = Kind::kNameless;
    for (int i = 0; fd_ < 0 && i < kHiddenTries; i++) {
        kind_ = Kind::kHidden;
        hidden_ = hiddenName();
        fd_ = calls.openat(AT_FDCWD, here(hidden_).c_str(),
                           O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        *error = reason(errno);
        hidden_.clear();
        return false;
    }
    // The old file's mode, which the umask must not change. Safe to ignore: a file system
    // without modes (a FAT memory stick) refuses it, and the file keeps the mode it was made with.
    if (keepMode) calls.fchmod(fd_, mode);
    return true;
}

ssize_t OutputFile::writeToFile(void* self, const char* data, size_t size) {
    OutputFile& f = *static_cast<OutputFile*>(self);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = fileCalls().write(f.fd_, data + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        const int why = n == 0 ? EIO : errno;
        if ((why == EINTR || why == EAGAIN) && endingSignal != 0) {
            f.writeError_ = EINTR;
            break;
        }
        if (why == EINTR) continue;
        if (why == EAGAIN) {
            pollfd ready{f.fd_, POLLOUT, 0};
            poll(&ready, 1, kWaitSliceMs);
            continue;
        }
        f.writeError_ = why;
        break;
    }
    f.written_ += static_cast<off_t>(done);
    // Short is a failure to stdio; a negative count it must never be given (glibc would take
    // it for a huge one and copy on past the caller's buffer).
    if (done < size) errno = f.writeError_;
    return static_cast<ssize_t>(done);
}

bool OutputFile::makeStream(std::string* error) {
    cookie_io_functions_t io{};
    io.write = writeToFile;
    stream_ = fopencookie(this, "w", io);
    if (stream_ != nullptr) return true;
    *error = reason(errno);
    return false;
}

OutputFile::~OutputFile() {
    FileCalls& calls = fileCalls();
    if (stream_ != nullptr) {
        __fpurge(stream_);
        std::fclose(stream_);
    }
    if (fd_ >= 0) calls.close(fd_);
    if (kind_ == Kind::kHidden && !placed_ && !hidden_.empty())
        calls.unlinkat(AT_FDCWD, here(hidden_).c_str(), 0);
}

bool OutputFile::flushToDisk(std::string* error) {
    writeError_ = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0) {
        *error = reason(writeError_ != 0 ? writeError_ : errno);
        return false;
    }
    // A device or a pipe need not sync; a file must, so that it survives a power cut.
    if (kind_ != Kind::kInPlace && options_.durability == Durability::kSynced &&
        fileCalls().fsync(fd_) != 0) {
        *error = reason(errno);
        return false;
    }
    return true;
}

// A rename or a link is on the disk only once the folder holding it is.
void OutputFile::syncFolder() {
    if (options_.durability != Durability::kSynced) return;
    FileCalls& calls = fileCalls();
    const int fd = calls.openat(AT_FDCWD, folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return;
    // Safe to ignore: the file is in place either way, and a folder that cannot be synced (some
    // file systems refuse it) leaves the name to the system's own writeback.
    calls.fsync(fd);
    calls.close(fd);
}

bool OutputFile::putInPlace(std::string* error) {
    if (placed_) return true;
    FileCalls& calls = fileCalls();
    const std::string target = here(name_);
    if (kind_ == Kind::kNameless) {
        if (calls.linkat(AT_FDCWD, procPath().c_str(), AT_FDCWD, target.c_str(),
                         AT_SYMLINK_FOLLOW) != 0) {
            if (errno != EEXIST) {
                *error = reason(errno);
                return false;
            }
            // Something has the name: the file takes a hidden one for as long as a rename
            // over it takes.
            int linked = -1;
            for (int i = 0; linked != 0 && i < kHiddenTries; i++) {
                hidden_ = hiddenName();
                linked = calls.linkat(AT_FDCWD, procPath().c_str(), AT_FDCWD, here(hidden_).c_str(),
                                      AT_SYMLINK_FOLLOW);
                if (linked != 0 && errno != EEXIST) break;
            }
            if (linked != 0) {
                *error = reason(errno);
                hidden_.clear();
                return false;
            }
            if (calls.renameat2(AT_FDCWD, here(hidden_).c_str(), AT_FDCWD, target.c_str(), 0) !=
                0) {
                *error = reason(errno);
                calls.unlinkat(AT_FDCWD, here(hidden_).c_str(), 0);
                hidden_.clear();
                return false;
            }
        }
    } else if (calls.renameat2(AT_FDCWD, here(hidden_).c_str(), AT_FDCWD, target.c_str(), 0) != 0) {
        *error = reason(errno);
        return false;
    }
    placed_ = true;
    published_ = written_;
    syncFolder();
    return true;
}

bool OutputFile::publish(std::string* error) {
    if (stream_ == nullptr) {
        *error = reason(EBADF);
        return false;
    }
    if (!flushToDisk(error) || !putInPlace(error)) return false;
    published_ = written_;
    return true;
}

bool OutputFile::cutBackToPublished(std::string* error) {
    if (stream_ == nullptr || kind_ == Kind::kInPlace || !placed_) {
        *error = kind_ == Kind::kInPlace ? "a pipe or a device keeps what it was given"
                                         : "nothing of it is on the disk";
        return false;
    }
    __fpurge(stream_);
    FileCalls& calls = fileCalls();
    if (calls.ftruncate(fd_, published_) != 0 ||
        (options_.durability == Durability::kSynced && calls.fsync(fd_) != 0)) {
        *error = reason(errno);
        return false;
    }
    lseek(fd_, published_, SEEK_SET);
    written_ = published_;
    return true;
}

bool OutputFile::closeFile(std::string* error) {
    std::fclose(stream_);  // flushed already; the descriptor is ours to close
    stream_ = nullptr;
    const int fd = fd_;
    fd_ = -1;
    if (fileCalls().close(fd) == 0) return true;
    *error = reason(errno);
    return false;
}

bool OutputFile::finish(std::string* error) {
    if (stream_ == nullptr) {
        *error = reason(EBADF);
        return false;
    }
    // Placed before it is closed: a nameless file is linked through its descriptor.
    return flushToDisk(error) && putInPlace(error) && closeFile(error);
}

// Takes `name` unless something has it already (*taken); false on any other failure.
bool OutputFile::takeName(const std::string& name, bool* taken, std::string* error) {
    FileCalls& calls = fileCalls();
    const std::string target = here(name);
    *taken = false;
    int result = 0;
    if (kind_ == Kind::kNameless) {
        result =
            calls.linkat(AT_FDCWD, procPath().c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW);
    } else {
        result = -1;
        errno = EINVAL;
        if (!noReplaceUnsupported_)
            result = calls.renameat2(AT_FDCWD, here(hidden_).c_str(), AT_FDCWD, target.c_str(),
                                     RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without a rename that refuses to replace: a link refuses too.
            noReplaceUnsupported_ = true;
            if (!linksUnsupported_) {
                result = calls.linkat(AT_FDCWD, here(hidden_).c_str(), AT_FDCWD, target.c_str(), 0);
                if (result == 0) calls.unlinkat(AT_FDCWD, here(hidden_).c_str(), 0);
                if (result != 0 && (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS))
                    linksUnsupported_ = true;
            }
            if (linksUnsupported_) {
                // Neither: the name is looked at and then taken, as well as it can be.
                struct stat st {};
                if (lstat(target.c_str(), &st) == 0) {
                    errno = EEXIST;
                    result = -1;
                } else {
                    result = calls.renameat2(AT_FDCWD, here(hidden_).c_str(), AT_FDCWD,
                                             target.c_str(), 0);
                }
            }
        }
    }
    if (result == 0) return true;
    if (errno == EEXIST) {
        *taken = true;
        return false;
    }
    *error = reason(errno);
    return false;
}

bool OutputFile::finishAsNew(const std::function<std::string(int n)>& nameFor, int most,
                             std::string* placed, std::string* error, bool* allTaken) {
    if (allTaken != nullptr) *allTaken = false;
    if (stream_ == nullptr) {
        *error = reason(EBADF);
        return false;
    }
    if (!flushToDisk(error)) return false;
    for (int n = 1; n <= most; n++) {
        const std::string name = nameFor(n);
        bool taken = false;
        if (takeName(name, &taken, error)) {
            name_ = name;
            placed_ = true;
            *placed = here(name);
            syncFolder();
            return closeFile(error);
        }
        if (!taken) {
            *placed = here(name);
            return false;
        }
    }
    *placed = here(nameFor(most));
    *error = "every name up to this one is taken";
    if (allTaken != nullptr) *allTaken = true;
    return false;
}

bool writeWholeFile(const std::string& path,
                    const std::function<bool(std::FILE* stream, std::string* error)>& write,
                    std::string* error, OutputFile::Options options) {
    std::unique_ptr<OutputFile> file = OutputFile::open(path, error, options);
    if (!file) return false;
    if (!write(file->stream(), error)) return false;
    return file->finish(error);
}

}  // namespace vantrel
