// The pointer backends, in the order auto tries them, and the choice among them.
#pragma once

#include <span>

#include "pointer/pointer.h"

namespace vantrel {

std::span<const PointerBackend* const> pointerBackends();

// The pointer of the run: --pointer NAME's row (`name`; empty for auto), beside every log
// row that takes the run. Auto takes the first pointer row that can be opened, or none when a
// log is kept (a script's run then moves nobody's pointer). *movesPointer says whether a
// pointer row was taken. Throws ProgramEnd with status 1, naming each row's reason, when the
// run needs a pointer and none can be opened.
std::unique_ptr<Pointer> choosePointer(const std::string& name, const PointerContext& context,
                                       bool* movesPointer);

}  // namespace vantrel
