// Real Wii Remotes: the whiteboard as it is meant to be used, on Linux.
//
// Serves:  --input wiimote (its row is input/wiimote_row.cpp), with the window or headless.
// Gives:   up to four Remotes on channels 0..3: the first found takes channel 0, the next
//          channel 1, one that comes later the lowest free channel, its player LED showing
//          it. Each frame, per channel: buttons A, B, HOME, + and −; the accelerometer as the
//          console's three raw bytes; the camera's four slots, roll-corrected and steadied. A
//          Remote that goes away reads as not connected, and works again when it comes back;
//          one being opened holds up no frame.
// Limits:  no GameCube pad (the window supplies Start); no extensions.
#pragma once

#include <chrono>
#include <iosfwd>
#include <memory>
#include <optional>

#include "input/source.h"
#include "input/wiimote_backend.h"

namespace vantrel {

class WiimoteSource : public InputSource {
   public:
    // `messages` hears of Remotes connecting and going away and of devices that cannot be
    // opened; it must outlive the source.
    WiimoteSource(std::unique_ptr<WiimoteBackend> backend, std::ostream& messages);
    ~WiimoteSource() override;

    // A first look for Remotes: how many are connected now, once those present have been
    // tried (waiting up to a few seconds). For choosing between real and simulated Remotes
    // before the program starts.
    int probe();
    // Moves the Remote on channel `from` to the free channel `to`, with its player LED.
    void moveRemote(int from, int to);

    // Waits, up to `limit`, until every Remote found so far has been tried, and takes in those
    // that opened; returns whether all have been tried. Start-up does this; a frame never does.
    bool awaitOpens(std::chrono::milliseconds limit);

    // Waits for the Remotes present as awaitOpens does, so that they show from the start.
    Sample startup() override;
    // Never empty: real Remotes do not run out. Never waits for a Remote to open.
    std::optional<Sample> next() override;

   private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The backend over libxwiimote and the kernel's hid-wiimote driver (input/xwiimote_backend.cpp).
std::unique_ptr<WiimoteBackend> makeXwiimoteBackend();

}  // namespace vantrel
