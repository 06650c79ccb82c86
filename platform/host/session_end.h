// How a session ends, the board's and the desktop mode's alike: what ended it said once, and
// the outputs written however it ended.
#pragma once

#include <exception>
#include <functional>

#include "program_end.h"

namespace vantrel {

// Says what ended the session on standard error: a usage error (a script's FILE:LINE ...) as
// it is, anything else after "vantrel: "; nothing for a quiet end.
void reportEnd(const ProgramEnd& end);
// Whatever ended the session, as a ProgramEnd: the program's own ends as they are, any other
// failure (no thread, no memory, a file system's error) as a failure in its own words, which
// the endings still follow.
ProgramEnd endFor(const std::exception_ptr& failure);
// Writes an output of the session; when that fails, however it fails, says why and makes
// *status 1.
void writeAtEnd(const std::function<void()>& write, int* status);

}  // namespace vantrel
