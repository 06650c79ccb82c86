// --list-remotes: what the system and Bluetooth know of the Wii Remotes, for setting them up.
#pragma once

#include <iosfwd>

#include "bluez/known_remotes.h"
#include "input/wiimote_backend.h"

namespace vantrel {

// One line per Remote present, "PATH  NAME", with its Bluetooth address and battery level
// when the system tells them, or one line saying that none is; then, when `bluetooth` is
// given, what BlueZ knows of each Remote (paired, trusted, connected), or one line saying why
// it could not be asked. Returns the exit status (0).
int listRemotes(WiimoteBackend& backend, std::ostream& out,
                const BluetoothRemotes* bluetooth = nullptr);

}  // namespace vantrel
