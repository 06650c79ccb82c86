/*
 * Makes a folder together with its missing parents, outermost first.
 */
#include "files/folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "paths.h"

namespace vantrel {

bool makeFolders(const std::string& path, mode_t mode, std::string* error) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        // A folder already there keeps its permissions; mode goes only to new ones.
        if (S_ISDIR(st.st_mode)) return true;
        *error = path + " is not a folder";
        return false;
    }
    const std::string parent = folderOf(path);
    // A path that is its own parent ends the recursion.
    if (parent != path && !makeFolders(parent, mode, error)) return false;
    // Another process may make it at the same moment.
    if (mkdir(path.c_str(), mode) != 0 && errno != EEXIST) {
        *error = "cannot make the folder " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace vantrel
