// The command line: the options of the program as a whole, and the parser of every room's
// tables (base/command_line.h), which the backends' rows and the lesson give.
#pragma once

#include <optional>
#include <string>

#include "command_line.h"
#include "gctypes.h"

namespace vantrel {

struct Options {
    std::string screenshot;
    std::string framesDir;
    std::string record;
    u32 tvStandard = 0;  // VI_NTSC
    // --headless, who plays the Remotes, and what each room's options asked.
    CommandLine line;
};

// Parses argv. Returns nothing to go on, or an exit status when the run ends here (help,
// version, or a usage error, which has been reported on standard error).
std::optional<int> parseOptions(int argc, char** argv, Options* options);

}  // namespace vantrel
