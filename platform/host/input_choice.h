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

// --input NAME takes that row; auto takes the first row ready to play, or else the first
// that waits for its devices, and says which it took. Throws ProgramEnd when none can play.
std::unique_ptr<InputSource> chooseInput(const Options& options, const WindowInput* window,
                                         FileClaims* files,
                                         std::function<void(const std::string&)> writePicture);

}  // namespace vantrel
