// Real Wii Remotes: the whiteboard as it is meant to be used, on Linux.
//
// Serves:      --input wiimote, and --input auto when a Remote is there; with the window or
//              headless (to record a session with --record).
// Gives:       up to four Remotes on channels 0..3: the first found takes channel 0, the next
//              channel 1, and one that comes later the lowest free channel; its player LED
//              shows the channel. Per channel, each frame: buttons A, B, HOME, + and −; the
//              accelerometer as the console's three raw bytes; the camera's four slots in
//              camera pixels (1024 × 768), roll-corrected and steadied. A Remote that goes away
//              reads as not connected from then on and works again when it comes back. A
//              Remote being opened holds up no frame: it joins a few frames later.
// Limits:      no GameCube pad (Sample::padButtons stays 0: the window supplies Start); no
//              extensions; a Remote held near vertical keeps the roll it had; a turn of less
//              than about 4 degrees is not followed (so that a Remote at rest gives still dots).
// Depends on:  a WiimoteBackend (input/wiimote_backend.h); the real one, over libxwiimote and
//              the kernel's hid-wiimote driver, comes from makeXwiimoteBackend().
#pragma once

#include <chrono>
#include <iosfwd>
#include <memory>
#include <optional>

#include "bluez/known_remotes.h"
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

// The backend over libxwiimote (input/xwiimote_backend.cpp).
std::unique_ptr<WiimoteBackend> makeXwiimoteBackend();

// --list-remotes: one line per Remote present, "PATH  NAME", with its Bluetooth address and
// battery level when the system tells them, or one line saying that none is; then, when
// `bluetooth` is given, what BlueZ knows of each Remote (paired, trusted, connected), or one
// line saying why it could not be asked. Returns the exit status (0).
int listRemotes(WiimoteBackend& backend, std::ostream& out,
                const BluetoothRemotes* bluetooth = nullptr);

// The Remotes the backend finds, as the wiimote row offers them: waiting when none is there
// yet; with a window and exactly one, that one is the camera (channel 1) and the keyboard
// plays Remote #1 beside it.
InputChoice chooseRealRemotes(std::unique_ptr<WiimoteBackend> backend, const InputContext& context);

extern const InputBackend kWiimoteInput;

}  // namespace vantrel
