#include "files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "paths.h"

namespace vantrel {

namespace {

std::string reason(int error) {
    return std::strerror(error != 0 ? error : EIO);
}

// A rename is on the disk only once the folder holding it is.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Safe to ignore: the file is in place either way, and a folder that cannot be synced
    // (some file systems refuse it) leaves the rename to the system's own writeback.
    fsync(fd);
    ::close(fd);
}

}  // namespace

std::unique_ptr<OutputFile> OutputFile::open(const std::string& path, std::string* error,
                                             Durability durability) {
    std::unique_ptr<OutputFile> file(new OutputFile());
    file->path_ = path;
    file->durability_ = durability;
    file->target_ = path;
    if (char* resolved = realpath(path.c_str(), nullptr)) {
        file->target_ = resolved;
        std::free(resolved);
    }
    struct stat st {};
    const bool exists = stat(file->target_.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            *error = reason(EISDIR);
            return nullptr;
        }
        file->stream_ = std::fopen(file->target_.c_str(), "wb");
        if (file->stream_ == nullptr) {
            *error = reason(errno);
            return nullptr;
        }
        file->placed_ = true;
        return file;
    }
    std::string temporary = folderOf(file->target_) + "/." + nameOf(file->target_) + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = reason(errno);
        return nullptr;
    }
    // The mode a new file would get, or the old file's.
    mode_t mode = 0;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // Safe to ignore: a file system without modes (a FAT memory stick) refuses it, and the file
    // keeps the temporary's owner-only mode.
    fchmod(fd, mode);
    file->temporary_ = temporary;
    file->stream_ = fdopen(fd, "wb");
    if (file->stream_ == nullptr) {
        *error = reason(errno);
        ::close(fd);
        unlink(temporary.c_str());
        file->temporary_.clear();
        return nullptr;
    }
    return file;
}

OutputFile::~OutputFile() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (!temporary_.empty() && !placed_) unlink(temporary_.c_str());
}

bool OutputFile::flushToDisk(std::string* error) {
    errno = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0) {
        *error = reason(errno);
        return false;
    }
    // A device or a pipe need not sync; a file must, so that it survives a power cut.
    if (!temporary_.empty() && durability_ == Durability::kSynced && fsync(fileno(stream_)) != 0) {
        *error = reason(errno);
        return false;
    }
    return true;
}

bool OutputFile::putInPlace(std::string* error) {
    if (placed_) return true;
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        *error = reason(errno);
        return false;
    }
    placed_ = true;
    if (durability_ == Durability::kSynced) syncFolder(folderOf(target_));
    return true;
}

bool OutputFile::publish(std::string* error) {
    if (stream_ == nullptr) {
        *error = reason(EBADF);
        return false;
    }
    return flushToDisk(error) && putInPlace(error);
}

bool OutputFile::finish(std::string* error) {
    if (stream_ == nullptr) {
        *error = reason(EBADF);
        return false;
    }
    const bool flushed = flushToDisk(error);
    std::FILE* stream = stream_;
    stream_ = nullptr;
    errno = 0;
    const bool closed = std::fclose(stream) == 0;
    if (flushed && !closed) *error = reason(errno);
    return flushed && closed && putInPlace(error);
}

bool writeWholeFile(const std::string& path,
                    const std::function<bool(std::FILE* stream, std::string* error)>& write,
                    std::string* error, OutputFile::Durability durability) {
    std::unique_ptr<OutputFile> file = OutputFile::open(path, error, durability);
    if (!file) return false;
    if (!write(file->stream(), error)) return false;
    return file->finish(error);
}

}  // namespace vantrel
