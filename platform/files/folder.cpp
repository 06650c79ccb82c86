#include "files/folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace vantrel {

bool makeFolder(const std::string& dir, std::string* error) {
    struct stat st {};
    if (stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        *error = "it is not a folder";
        return false;
    }
    if (mkdir(dir.c_str(), 0777) == 0) return true;
    *error = std::strerror(errno);
    return false;
}

}  // namespace vantrel
