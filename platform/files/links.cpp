/*
 * Takes the last part of a path through its links by hand, one per pass, because realpath fails
 * when the final target is missing. Each pass resolves the folder first, so a link's target is
 * read from where the link really lies.
 */
#include "files/links.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "paths.h"

namespace vantrel {

namespace {

// As many links as the kernel follows before it gives up with ELOOP.
constexpr int kMostLinks = 40;

std::string realFolder(const std::string& folder) {
    if (char* resolved = realpath(folder.c_str(), nullptr)) {
        std::string out = resolved;
        std::free(resolved);
        return out;
    }
    // Not there (yet): as it is spelled, made whole.
    std::error_code ignored;
    return std::filesystem::absolute(folder, ignored).lexically_normal().string();
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

std::string followLinks(const std::string& path, std::string* error) {
    std::string current = path;
    // Forty links may be followed, and the pass with hops at 40 still accepts a file; a 41st link
    // ends the loop.
    for (int hops = 0; hops <= kMostLinks; hops++) {
        const std::string folder = realFolder(folderOf(current));
        const std::string name = nameOf(current);
        if (name.empty() || name == "." || name == "..") return realFolder(current);
        const std::string full = joined(folder, name);
        struct stat st {};
        if (lstat(full.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return full;
        // Some links, such as those in /proc, report size 0, hence the 255.
        std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t got = readlink(full.c_str(), target.data(), target.size());
        if (got < 0) return full;
        const std::string to(target.data(), static_cast<size_t>(got));
        // With /a a real folder, /a/b leading to ../c becomes /a/../c, and the next pass makes it
        // /c.
        current = !to.empty() && to[0] == '/' ? to : joined(folder, to);
    }
    *error = std::strerror(ELOOP);
    return {};
}

}  // namespace vantrel
