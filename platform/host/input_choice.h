// Who plays the Remotes: the --input row, or auto's choice among the rows.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "input/source.h"
#include "options.h"

namespace vantrel {

class FileClaims;
class WindowInput;

// Who plays the Remotes, and the row it came from.
struct ChosenInput {
    std::unique_ptr<InputSource> source;
    const InputBackend* row = nullptr;
};

// --input NAME takes that row; auto takes the first row ready to play, or else the first
// that waits for its devices. Either way, standard error hears who plays the Remotes. Throws
// ProgramEnd when none can play.
ChosenInput chooseInput(const Options& options, const WindowInput* window, FileClaims* files,
                        std::function<void(const std::string&)> writePicture);

}  // namespace vantrel
