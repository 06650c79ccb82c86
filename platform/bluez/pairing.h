// vantrel --pair: finds the Wii Remotes, and trusts, pairs and connects each, through BlueZ.
//
// Serves:      Linux with BlueZ 5 (bluetoothd) on the system D-Bus.
// Gives:       the adapter (the first, or the one named) switched on if it was off; a scan for
//              classic Bluetooth devices; each Wii Remote or Wii Remote Plus found is trusted
//              (so it reconnects by itself later), paired unless it already is, and connected
//              at once, one Remote at a time, one line per step. Other devices are never
//              touched. A Remote whose pairing fails is tried again after its SYNC button is
//              pressed again, while the others go on. A Remote paired before that cannot
//              connect has lost its key (synced elsewhere since): its pairing is removed and
//              made afresh once the scan finds it again, once per run.
// Limits:      the PIN is BlueZ's business (its Wii Remote support gives the one SYNC pairing
//              expects); pairing with buttons 1 and 2 is not offered.
// Depends on:  bluez/bluez.h, bluez/agent.h, bluez/known_remotes.h.
#pragma once

#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

#include "command_line.h"

namespace vantrel {

struct PairSettings {
    int timeoutSeconds = 60;
    int remotes = 2;
    std::string adapter;  // "hciN", or empty for the first
};

// --pair, --timeout, --remotes and --adapter, under a heading of their own; the wiimote row
// offers them and runs the command.
extern const OptionGroup kPairOptions;
PairSettings pairSettings(const CommandLine& line);

// Runs the pairing to its end: 0 once `remotes` Remotes are connected, or at the timeout with
// at least one connected (enough to start with, which it says); 1 at the timeout with none, or
// on a failure, said on `err` in one line; 128 + N when signal N (Ctrl-C) stopped it. Progress
// goes to `out`.
int pairRemotes(const PairSettings& settings, std::ostream& out, std::ostream& err);

// When a wait for BlueZ ends at the latest: at the deadline, or when the first Remote resting
// after a failed step may be tried again, even if that time has come already.
std::chrono::steady_clock::time_point pairingWakeUp(
    std::chrono::steady_clock::time_point deadline,
    const std::vector<std::chrono::steady_clock::time_point>& retries);

}  // namespace vantrel
