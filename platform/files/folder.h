// Folders the program writes into.
#pragma once

#include <string>

namespace vantrel {

// Makes `dir` unless it is a folder already. False with the reason in *error; a path that
// names something else than a folder says so.
bool makeFolder(const std::string& dir, std::string* error);

}  // namespace vantrel
