// The command line: the options of the program as a whole. Each input source and presenter
// adds its own (input/backends.cpp, video/backends.cpp).
#pragma once

#include <string>

#include "gctypes.h"

namespace vantrel {

struct Options {
    bool headless = false;
    std::string screenshot;
    std::string framesDir;
    std::string record;
    u32 tvStandard = 0;  // VI_NTSC
    // Who plays the Remotes: a row's name, or empty for auto.
    std::string input;
};

// Parses argv. Returns -1 to go on, or an exit status when the run ends here (help, version,
// or a usage error, which has been reported on standard error).
int parseOptions(int argc, char** argv, Options* options);

}  // namespace vantrel
