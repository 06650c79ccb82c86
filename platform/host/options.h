// The command line.
#pragma once

#include <string>
#include <vector>

#include "bluez/pairing.h"
#include "gctypes.h"
#include "input/sim.h"

namespace vantrel {

struct Options {
    bool headless = false;
    std::string script;
    std::string screenshot;
    std::string framesDir;
    std::string record;
    u32 tvStandard = 0;  // VI_NTSC
    // The window.
    bool fullscreen = false;
    int scale = 2;
    bool checkDisplay = false;
    bool listRemotes = false;
    bool pair = false;
    PairSettings pairing;
    // Who plays the Remotes when no script does: a name from the entry's table, or empty for
    // the table's first.
    std::string input;
    SimSettings sim;
};

// A choice for --input, as the help lists it.
struct InputChoice {
    std::string name;
    std::string description;
    bool needsWindow;
};

// Parses argv. Returns -1 to go on, or an exit status when the run ends here (help, version,
// or a usage error, which has been reported on standard error).
int parseOptions(int argc, char** argv, Options* options,
                 const std::vector<InputChoice>& inputs = {});

}  // namespace vantrel
