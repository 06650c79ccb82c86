// How a session ends, the board's and the desktop mode's alike: what ended it said once, and
// the outputs written however it ended.
#pragma once

#include <functional>

#include "program_end.h"

namespace vantrel {

// Says what ended the session on standard error: a usage error (a script's FILE:LINE ...) as
// it is, anything else after "vantrel: "; nothing for a quiet end.
void reportEnd(const ProgramEnd& end);
// Writes an output of the session; when that fails, says why and makes *status 1.
void writeAtEnd(const std::function<void()>& write, int* status);

}  // namespace vantrel
