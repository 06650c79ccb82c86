// Folders the program writes into.
#pragma once

#include <sys/types.h>

#include <string>

namespace vantrel {

// Makes `path` and any missing folders above it, new ones with `mode` (less the umask), unless
// it is a folder already. False with the system's reason, naming the folder at fault.
bool makeFolders(const std::string& path, mode_t mode, std::string* error);

}  // namespace vantrel
