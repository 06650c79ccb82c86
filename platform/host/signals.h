// Ctrl-C and SIGTERM without a window (SDL catches them in one): the frame in progress ends
// and the program stops like the restart request, so the screenshot and the recording of a
// live session are still written.
#pragma once

namespace vantrel {

void catchInterrupts();
bool interrupted();

}  // namespace vantrel
