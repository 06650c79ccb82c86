// Thrown to end the program from deep inside a frame: the restart request, the end of a
// script, a closed window, a caught signal, or an outside failure. The process entry catches
// it, writes what the options ask for and exits with the status.
#pragma once

#include <string>

namespace vantrel {

struct ProgramEnd {
    int status;
    std::string message;  // said on standard error when not empty
};

enum ExitStatus { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

// A scripted run cut short by signal N exits with this plus N, as shells report it.
constexpr int kExitSignalBase = 128;

}  // namespace vantrel
