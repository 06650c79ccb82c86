/*
 * Writes what the backend finds first, then what Bluetooth reported, if that was passed in.
 * Trouble in either part goes to `out` as text and does not change the status.
 */
#include "input/remote_listing.h"

#include <ostream>
#include <vector>

namespace vantrel {

int listRemotes(WiimoteBackend& backend, std::ostream& out, const BluetoothRemotes* bluetooth) {
    const std::vector<RemoteInfo> remotes = backend.list();
    // No return here: the loop below runs zero times and the Bluetooth part still follows.
    if (remotes.empty())
        out << "No Wii Remote found. Pair one with vantrel --pair and switch it on (see "
               "docs/hardware.md), then try again.\n";
    for (const RemoteInfo& r : remotes) {
        const RemoteDetails details = backend.details(r);
        out << r.path << "  " << r.name;
        if (!details.address.empty()) out << "  " << details.address;
        // A negative level means no reading, while 0 is printed as a level; without a reading or
        // an error the battery is left out.
        if (details.batteryPercent >= 0)
            out << "  battery " << details.batteryPercent << "%";
        else if (!details.batteryError.empty())
            out << "  battery unknown (" << details.batteryError << ")";
        out << "\n";
    }
    if (bluetooth == nullptr) return 0;
    // Tested before the empty list, so that a failed query is not reported as Bluetooth knowing no
    // Remote.
    if (!bluetooth->unavailable.empty()) {
        out << "No word from Bluetooth on the Remotes: " << bluetooth->unavailable << "\n";
        return 0;
    }
    if (bluetooth->remotes.empty()) {
        out << "Bluetooth knows no Wii Remote: pair them with: vantrel --pair\n";
        return 0;
    }
    out << "Wii Remotes that Bluetooth knows:\n";
    for (const KnownRemote& k : bluetooth->remotes) {
        // Only the first missing step gets advice: a Remote neither paired nor connected is told
        // just to pair.
        out << "  " << k.address << "  " << k.model << "  " << (k.paired ? "" : "not ")
            << "paired, " << (k.trusted ? "" : "not ") << "trusted, " << (k.connected ? "" : "not ")
            << "connected";
        // Why such a Remote does not answer, and what to do.
        if (!k.paired)
            out << ": pair it with: vantrel --pair";
        else if (!k.trusted)
            out << ": it will not reconnect by itself; vantrel --pair trusts it";
        else if (!k.connected)
            out << ": press a button on it to connect it";
        out << "\n";
    }
    return 0;
}

}  // namespace vantrel
