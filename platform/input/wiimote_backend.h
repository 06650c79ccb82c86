// The seam between real Wii Remotes and the rest of the program: what WiimoteSource needs of
// the system's Remote support, in our own small terms, so that it can be driven by recorded
// or made-up events in tests.
//
// Serves:      the real-Remote input (input/wiimote.h) on Linux; the one implementation over
//              libxwiimote and the kernel's hid-wiimote driver is input/xwiimote_backend.cpp.
// Limits:      core buttons, accelerometer and IR camera only: no extensions, no rumble, no
//              speaker; the battery level only for a listing. Pairing is BlueZ's (bluez/).
// Threads:     open() runs on a thread of its own, one call at a time, while the frame loop
//              goes on calling arrivals() and the devices; it is const, so that it can touch
//              nothing of the backend's that they change. A device it opens is then used and
//              destroyed on the frame loop's thread alone.
#pragma once

#include <cerrno>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {

// A Remote the system knows of. `path` identifies it (the driver's device folder in sysfs)
// and is what messages and --list-remotes show.
struct RemoteInfo {
    std::string path;
    std::string name;  // "Wii Remote", "Wii Remote Plus", ...
};

// The keys we tell apart; the cross and extension keys are all kOther.
enum class RemoteKey { kA, kB, kHome, kPlus, kMinus, kOne, kTwo, kOther };
enum class KeyState { kReleased, kPressed, kAutoRepeat };

// One camera slot as the driver reports it: positions 0..1023 across and 0..767 down, in
// the driver's own orientation (see wiimote.cpp for how that becomes ours).
struct IrSlot {
    bool valid = false;
    int x = 0;
    int y = 0;
};

struct RemoteEvent {
    enum class Kind {
        kKey,
        kAccel,
        kIr,
        // The device went away (switched off, out of range, unplugged, or a read failed).
        // Nothing follows it.
        kGone,
    };
    Kind kind = Kind::kKey;
    RemoteKey key = RemoteKey::kOther;  // kKey
    KeyState state = KeyState::kReleased;
    int accel[3] = {0, 0, 0};  // kAccel: x, y, z as the library reports them, 0 at no force
    IrSlot ir[4];              // kIr: all four slots
    std::string detail;        // kGone: why, for messages
};

inline RemoteEvent keyEvent(RemoteKey key, KeyState state) {
    RemoteEvent e;
    e.kind = RemoteEvent::Kind::kKey;
    e.key = key;
    e.state = state;
    return e;
}

inline RemoteEvent accelEvent(int x, int y, int z) {
    RemoteEvent e;
    e.kind = RemoteEvent::Kind::kAccel;
    e.accel[0] = x;
    e.accel[1] = y;
    e.accel[2] = z;
    return e;
}

inline RemoteEvent irEvent(const IrSlot (&slots)[4]) {
    RemoteEvent e;
    e.kind = RemoteEvent::Kind::kIr;
    for (int i = 0; i < 4; i++) e.ir[i] = slots[i];
    return e;
}

inline RemoteEvent goneEvent(std::string detail) {
    RemoteEvent e;
    e.kind = RemoteEvent::Kind::kGone;
    e.detail = std::move(detail);
    return e;
}

// An open Remote. Closing (destroying) it releases the device.
class RemoteDevice {
   public:
    virtual ~RemoteDevice() = default;
    // Appends the events that arrived since the last call, oldest first, without waiting.
    virtual void readEvents(std::vector<RemoteEvent>* events) = 0;
    // False once the system has closed the device under us: some library versions report a
    // removal only that way, with no event. Nothing more is read from a closed device.
    virtual bool isOpen() const = 0;
    // Lights player LED `channel` + 1 alone (channel 0..3). Returns an empty string, or why
    // the LEDs could not be set.
    virtual std::string showChannel(int channel) = 0;
};

enum class OpenError {
    kNone,
    // EACCES, EPERM: the udev rule is missing, or (for a moment after the Remote appears) has
    // not been applied yet.
    kPermissionDenied,
    // ENODEV, ENOENT, ENXIO: the device has gone, or does not (yet) offer buttons, accelerometer
    // and camera; a Remote that has just connected may offer them a moment later.
    kGone,
    // EIO, EINTR, ETIMEDOUT: the Remote did not answer while its camera was being set up (it
    // was busy, or the radio link lost a packet); another try may well work.
    kTryAgain,
    kOther,
};

// What an errno from opening a device means for trying again.
inline OpenError openErrorFor(int errnoValue) {
    switch (errnoValue) {
        case 0:
            return OpenError::kNone;
        case EACCES:
        case EPERM:
            return OpenError::kPermissionDenied;
        case ENODEV:
        case ENOENT:
        case ENXIO:
            return OpenError::kGone;
        case EIO:
        case EINTR:
        case ETIMEDOUT:
            return OpenError::kTryAgain;
        default:
            return OpenError::kOther;
    }
}

struct OpenResult {
    std::unique_ptr<RemoteDevice> device;  // set when error is kNone
    OpenError error = OpenError::kNone;
    std::string detail;  // the system's words for the error
    // What the Remote is ("Wii Remote Plus", ...), as the system says once it opened, or empty
    // to keep RemoteInfo::name, which it may have given before it knew.
    std::string name = {};
};

// What a listing shows of a Remote besides its name.
struct RemoteDetails {
    std::string address;       // its Bluetooth address, or empty when the system does not say
    int batteryPercent = -1;   // 0..100, or -1 when it could not be read
    std::string batteryError;  // why not, when the system said
};

class WiimoteBackend {
   public:
    virtual ~WiimoteBackend() = default;
    // The Remotes present now, for a listing.
    virtual std::vector<RemoteInfo> list() = 0;
    // The first call: the Remotes present now. Later calls: those that appeared since the
    // call before, in the order they appeared. Never waits.
    virtual std::vector<RemoteInfo> arrivals() = 0;
    // Opens buttons, accelerometer and camera, watching for the device going away. May take
    // seconds (the camera is set up over the radio link), so it is never called in a frame.
    virtual OpenResult open(const RemoteInfo& remote) const = 0;
    // Reads what a listing shows, without opening the Remote's inputs.
    virtual RemoteDetails details(const RemoteInfo&) { return {}; }
};

}  // namespace vantrel
