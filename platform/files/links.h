// Where a path leads once its symbolic links are followed, even when the last one dangles:
// the file a write to it would make or replace.
#pragma once

#include <string>

namespace vantrel {

// The full path a write to `path` reaches: its folder with every link followed, and its last
// part followed through links too, to a file that need not be there yet. Empty, with the
// system's reason in *error, for a loop of links.
std::string followLinks(const std::string& path, std::string* error);

}  // namespace vantrel
