// A path's folder and name, as text: one home for every room that splits a path.
#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// The folder that holds what `path` names: "." for a bare name, "/" for one at the root.
inline std::string folderOf(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos) return std::string(1, '.');
    return std::string(path.substr(0, slash == 0 ? 1 : slash));
}

// What `path` names in its folder: all of it past the last '/'.
inline std::string nameOf(std::string_view path) {
    return std::string(path.substr(path.find_last_of('/') + 1));
}

}  // namespace vantrel
