// The system's file calls as the files room makes them, behind one seam: a test can see which
// calls a write makes and in what order (the sync before the name is taken), or make one fail
// as a file system without it would.
#pragma once

#include <sys/types.h>

namespace vantrel {

class FileCalls {
   public:
    virtual ~FileCalls() = default;
    virtual int openat(int folder, const char* path, int flags, mode_t mode);
    virtual ssize_t write(int fd, const void* data, size_t size);
    virtual int fsync(int fd);
    virtual int ftruncate(int fd, off_t size);
    virtual int fchmod(int fd, mode_t mode);
    virtual int close(int fd);
    virtual int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags);
    virtual int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                          unsigned int flags);
    virtual int unlinkat(int folder, const char* path, int flags);
};

// The calls in use: the system's own unless a test has put others in.
FileCalls& fileCalls();
// Puts `calls` in (null: the system's own again) and returns what was in use.
FileCalls* useFileCalls(FileCalls* calls);

}  // namespace vantrel
