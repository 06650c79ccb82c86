/*
 * Keeps a list of the files and folders a run has claimed and refuses a new claim that clashes
 * with an earlier one. Each path is first resolved to an Identity, and clashes are judged on that,
 * not on the spelling. Files are checked against the folders already claimed and a new folder
 * against the files already claimed, so either may come first. A refused claim is not kept.
 */
#include "files/file_claims.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <climits>
#include <cstdlib>

#include "files/links.h"
#include "paths.h"

namespace vantrel {

namespace {

std::string realPath(const std::string& path) {
    std::string out;
    // realpath allocates the result, which is ours to free. It fails when the path does not exist,
    // and the answer is then empty.
    if (char* resolved = realpath(path.c_str(), nullptr)) {
        out = resolved;
        std::free(resolved);
    }
    return out;
}

}  // namespace

bool isNullDevice(const std::string& path) {
    // stat follows links, so a link to the null device counts as well. Character device 1:3 is the
    // null device on Linux.
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) == 1 &&
           minor(st.st_rdev) == 3;
}

FileClaims::Identity FileClaims::identify(const std::string& path) {
    Identity id;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
        id.nullDevice = isNullDevice(path);
    }
    id.resolved = realPath(path);
    if (id.resolved.empty()) {
        // Not there yet, or a link to nothing yet: where a write would make it.
        std::string loop;
        id.resolved = followLinks(path, &loop);
        // As a last resort the path stands for itself, so resolved is empty only for an empty
        // path.
        if (id.resolved.empty()) id.resolved = path;
    }
    return id;
}

bool FileClaims::same(const Identity& a, const Identity& b) {
    // Two hard links to one file have different full paths, so only device and inode can match
    // them. A file not yet made has neither, which leaves the paths to compare.
    if (a.exists && b.exists) return a.device == b.device && a.inode == b.inode;
    return a.resolved == b.resolved;
}

std::string FileClaims::conflict(const Claim& a, const Claim& b) {
    // At most one of the two is an input, since add lets two inputs share a file.
    if (a.isInput || b.isInput) {
        const Claim& output = a.isInput ? b : a;
        return output.what + " names the script being read (" + output.path +
               "); give it another name";
    }
    // The later claim first: a script's line then leads with its FILE:LINE.
    return b.what + " and " + a.what + " both write " + b.path + "; give each its own file";
}

std::string FileClaims::inFolder(const Claim& c, const Folder& f) {
    // Both must hold: the claim lies directly in that folder, and its bare name is one the
    // folder's writer would use.
    if (!same(c.folder, f.id) || !f.writesName(c.name)) return {};
    return c.what + " (" + c.path + ") is one of the files " + f.what + " writes in " + f.dir +
           "; give it another name or folder";
}

std::string FileClaims::add(Claim claim) {
    // Name and folder come from the resolved path, so a link is judged by the place it leads to.
    claim.name = nameOf(claim.id.resolved);
    claim.folder = identify(folderOf(claim.id.resolved));
    if (!claim.id.nullDevice) {
        for (const Claim& other : claims_) {
            if (other.id.nullDevice || !same(other.id, claim.id)) continue;
            if (claim.isInput && other.isInput) continue;
            // Outputs share a file only within one named group; an empty group matches nothing,
            // not even another empty one.
            if (!claim.isInput && !other.isInput && !claim.group.empty() &&
                claim.group == other.group)
                continue;
            return conflict(other, claim);
        }
        for (const Folder& f : folders_)
            if (std::string error = inFolder(claim, f); !error.empty()) return error;
    }
    claims_.push_back(std::move(claim));
    return {};
}

std::string FileClaims::output(const std::string& what, const std::string& path,
                               const std::string& group) {
    // The values follow the order of Claim's fields; the last two, folder and name, are filled in
    // by add.
    return add({what, group, false, path, identify(path), {}, {}});
}

std::string FileClaims::input(const std::string& what, const std::string& path) {
    return add({what, {}, true, path, identify(path), {}, {}});
}

std::string FileClaims::outputFolder(const std::string& what, const std::string& dir,
                                     bool (*writesName)(const std::string& name)) {
    // The folder need not exist yet, as identify then falls back on the path.
    Folder folder{what, dir, identify(dir), writesName};
    for (const Claim& c : claims_)
        if (std::string error = inFolder(c, folder); !error.empty()) return error;
    folders_.push_back(std::move(folder));
    return {};
}

}  // namespace vantrel
