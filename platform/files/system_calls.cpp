/*
 * Hands file calls to the system unchanged, errno included, through one replaceable object that
 * callers reach by fileCalls(). The pointer to it has no lock, so a swap must not run alongside
 * calls from other threads.
 */
#include "files/system_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace vantrel {

namespace {

FileCalls systemCalls;
// Not owned: an object put in here must outlive its use.
FileCalls* inUse = &systemCalls;

}  // namespace

int FileCalls::openat(int folder, const char* path, int flags, mode_t mode) {
    // Without the leading :: the name would find this method and call itself forever.
    return ::openat(folder, path, flags, mode);
}

ssize_t FileCalls::write(int fd, const void* data, size_t size) {
    return ::write(fd, data, size);
}

int FileCalls::fsync(int fd) {
    return ::fsync(fd);
}

int FileCalls::ftruncate(int fd, off_t size) {
    return ::ftruncate(fd, size);
}

int FileCalls::fchmod(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}

int FileCalls::close(int fd) {
    return ::close(fd);
}

int FileCalls::linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    return ::linkat(fromFolder, from, toFolder, to, flags);
}

int FileCalls::renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned int flags) {
    return ::renameat2(fromFolder, from, toFolder, to, flags);
}

int FileCalls::unlinkat(int folder, const char* path, int flags) {
    return ::unlinkat(folder, path, flags);
}

FileCalls& fileCalls() {
    return *inUse;
}

FileCalls* useFileCalls(FileCalls* calls) {
    FileCalls* before = inUse;
    inUse = calls != nullptr ? calls : &systemCalls;
    // Null stands for the system's own, so handing the result back to useFileCalls restores what
    // was there before.
    return before == &systemCalls ? nullptr : before;
}

}  // namespace vantrel
