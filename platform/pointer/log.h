// The pointer log: every pointer event as a line of text, for scripts and tests.
//
// Serves:      --pointer-log FILE, beside the pointer --pointer names, or alone (then nobody's
//              pointer moves: the whole desktop mode runs headless).
// Gives:       one line an event, "FRAME move X Y", "FRAME press left X Y",
//              "FRAME release right X Y", ..., in the screen's pixels, FRAME counting the
//              mode's frames from 1; written as every file is (files/output_file.h) and put in
//              place when the mode ends.
// Limits:      none.
// Depends on:  files/output_file.
#pragma once

#include <string>

#include "pointer/pointer.h"

namespace vantrel {

// The line of one event, without its line end.
std::string pointerLogLine(const PointerEvent& event, long frame);

extern const PointerBackend kLogPointer;

}  // namespace vantrel
