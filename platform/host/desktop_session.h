// The session of the desktop mode (--desktop): the pen as the desktop's pointer, in place of
// the board.
#pragma once

#include "options.h"

namespace vantrel {

// Runs the mode until it ends; returns the exit status, as the board's session does.
int runDesktopSession(const Options& options);

}  // namespace vantrel
