// The one list of input sources: a new one is a file of its own and a line here. Auto takes
// the first that is ready to play, or else the first that waits for its devices.
#include "input/backends.h"

#include "input/script.h"
#include "input/sim.h"
#include "input/wiimote_row.h"

namespace vantrel {

namespace {
const InputBackend* const kInputs[] = {
    &kScriptInput,
    &kWiimoteInput,
    &kSimInput,
};
}  // namespace

std::span<const InputBackend* const> inputBackends() {
    return kInputs;
}

}  // namespace vantrel
