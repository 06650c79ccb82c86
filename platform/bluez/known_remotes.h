// The Wii Remotes that BlueZ knows, for --list-remotes: whether each is paired, trusted and
// connected, which is usually why a Remote does not answer.
//
// Serves:      --list-remotes (input/wiimote.cpp prints it next to the kernel's Remotes).
// Gives:       one record per Wii Remote or Wii Remote Plus on any adapter, or why BlueZ could
//              not be asked; the names that tell a Wii Remote from other devices.
// Limits:      what BlueZ knows: a Remote that was never found by a scan is not there.
// Depends on:  this header needs nothing beyond the standard library; known_remotes.cpp asks
//              BlueZ over the system D-Bus (bluez/bluez.h).
#pragma once

#include <string>
#include <vector>

namespace vantrel {

struct KnownRemote {
    std::string address;  // "00:1F:32:AA:BB:CC"
    std::string model;    // "Wii Remote" or "Wii Remote Plus"
    bool paired = false;
    bool trusted = false;
    bool connected = false;
};

struct BluetoothRemotes {
    std::vector<KnownRemote> remotes;  // by address
    std::string unavailable;           // why BlueZ could not be asked; empty when it answered
};

BluetoothRemotes knownRemotes();

// The model a Bluetooth device name belongs to ("Nintendo RVL-CNT-01" is a Wii Remote), or
// empty when it is not a Wii Remote.
std::string wiiRemoteModel(const std::string& bluetoothName);

}  // namespace vantrel
