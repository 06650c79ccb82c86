/*
 * Asks BlueZ once for all its objects and lists the Wii Remotes among them, sorted by address. A
 * D-Bus error ends up as text in `unavailable`, which sets a failed query apart from an empty
 * list.
 */
#include "bluez/known_remotes.h"

#include <algorithm>

#include "bluez/bluez.h"

namespace vantrel {

std::string wiiRemoteModel(const std::string& bluetoothName) {
    // Whole names are compared: this one is a prefix of the next, so a prefix test would take a
    // Plus for the plain model.
    if (bluetoothName == "Nintendo RVL-CNT-01") return "Wii Remote";
    if (bluetoothName == "Nintendo RVL-CNT-01-TR") return "Wii Remote Plus";
    return {};
}

BluetoothRemotes knownRemotes() {
    BluetoothRemotes known;
    bluez::Objects objects;
    try {
        bluez::Client client;
        objects = client.objects(std::chrono::seconds(5));
    } catch (const sdbus::Error& e) {
        const bluez::Failure f = bluez::failureOf(e);
        const std::string fix = bluez::advice(f.trouble);
        // advice() is empty for kTimeout and kOther, which get this general wording.
        known.unavailable = fix.empty() ? "the bluetooth service did not answer (" + f.text + ")"
                                        : fix + " (" + f.text + ")";
        return known;
    }
    for (const auto& [path, interfaces] : objects) {
        const auto device = interfaces.find(bluez::kDeviceInterface);
        if (device == interfaces.end()) continue;
        const bluez::Properties& p = device->second;
        const std::string model = wiiRemoteModel(bluez::stringProperty(p, "Name"));
        if (model.empty()) continue;
        known.remotes.push_back(
            {bluez::stringProperty(p, "Address"), model, bluez::boolProperty(p, "Paired"),
             bluez::boolProperty(p, "Trusted"), bluez::boolProperty(p, "Connected")});
    }
    // The objects come in path order, which in BlueZ groups devices by adapter first.
    std::sort(known.remotes.begin(), known.remotes.end(),
              [](const KnownRemote& a, const KnownRemote& b) { return a.address < b.address; });
    return known;
}

}  // namespace vantrel
