// Wii Remotes through libxwiimote, over the Linux kernel's hid-wiimote driver.
//
// Serves:      Linux with BlueZ: Remotes paired and connected by the system (vantrel --pair);
//              the driver turns each into a device with buttons, accelerometer and camera.
// Gives:       the WiimoteBackend of input/wiimote_backend.h: a device monitor for the Remotes
//              present and those connected later, each opened with its core buttons,
//              accelerometer and IR camera, watched for going away, read without waiting.
//              For a listing, each Remote's Bluetooth address and battery level.
// Limits:      the monitor reports devices appearing, not going away: a Remote's going away is
//              seen on its own device, as a failed read or as its interfaces found closed
//              after an event (newer libraries close them quietly, with an event type this
//              version does not name). Without udev's monitor (no udev here), the Remotes are
//              looked for again about once a second instead. Opening a Remote sets up its
//              camera and can take seconds. Reading the input devices and setting the LEDs
//              needs the permissions that the package's udev rule grants. The accelerometer's
//              and the camera's values are the kernel's own (input/evdev_axes.h), read at
//              the open and whenever the library says they changed: the library starts a
//              new reader's axes at 0 and hears only of those that change.
// Depends on:  libxwiimote (Debian: libxwiimote-dev), which uses libudev.
#include <linux/input-event-codes.h>
#include <xwiimote.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "input/evdev_axes.h"
#include "input/wiimote.h"
#include "input/wiimote_backend.h"

namespace vantrel {
namespace {

constexpr unsigned kInterfaces = XWII_IFACE_CORE | XWII_IFACE_ACCEL | XWII_IFACE_IR;
// A Remote sends a few hundred events a second; the bound keeps one read from holding up a
// frame even if a device floods us.
constexpr int kMaxEventsPerRead = 4096;
// Calls of arrivals() between two looks when there is no udev monitor.
constexpr int kRescanCalls = 60;

std::string errorText(int negativeErrno) {
    return std::generic_category().message(-negativeErrno);
}

RemoteKey keyFor(unsigned code) {
    switch (code) {
        case XWII_KEY_A:
            return RemoteKey::kA;
        case XWII_KEY_B:
            return RemoteKey::kB;
        case XWII_KEY_HOME:
            return RemoteKey::kHome;
        case XWII_KEY_PLUS:
            return RemoteKey::kPlus;
        case XWII_KEY_MINUS:
            return RemoteKey::kMinus;
        case XWII_KEY_ONE:
            return RemoteKey::kOne;
        case XWII_KEY_TWO:
            return RemoteKey::kTwo;
        default:
            return RemoteKey::kOther;
    }
}

KeyState stateFor(unsigned state) {
    switch (state) {
        case 0:
            return KeyState::kReleased;
        case 2:
            return KeyState::kAutoRepeat;
        default:
            return KeyState::kPressed;
    }
}

// The kernel's names for the devices it drives (its "devtype" attribute).
std::string nameFor(const std::string& path) {
    xwii_iface* iface = nullptr;
    if (xwii_iface_new(&iface, path.c_str()) < 0) return "Nintendo device";
    char* type = nullptr;
    std::string name = "Wii Remote";
    if (xwii_iface_get_devtype(iface, &type) == 0 && type != nullptr) {
        const std::string t = type;
        if (t == "gen20")
            name = "Wii Remote Plus";
        else if (t == "balanceboard")
            name = "Wii Balance Board";
        else if (t == "procontroller")
            name = "Wii U Pro Controller";
        else if (t != "gen10")
            name = "Wii Remote (" + t + ")";
    }
    std::free(type);
    xwii_iface_unref(iface);
    return name;
}

// The Remote's own Bluetooth address, which the kernel's Bluetooth HID support gives the
// device as its unique id; upper case, as BlueZ writes it.
std::string bluetoothAddress(const std::string& path) {
    std::ifstream uevent(path + "/uevent");
    const std::string key = "HID_UNIQ=";
    for (std::string line; std::getline(uevent, line);)
        if (line.compare(0, key.size(), key) == 0) {
            std::string address = line.substr(key.size());
            for (char& c : address)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return address;
        }
    return {};
}

// Every device path the monitor hands out, until it has none to give now.
std::vector<std::string> drainMonitor(xwii_monitor* monitor) {
    std::vector<std::string> paths;
    while (char* path = xwii_monitor_poll(monitor)) {
        paths.emplace_back(path);
        std::free(path);
    }
    return paths;
}

std::vector<std::string> presentPaths() {
    xwii_monitor* monitor = xwii_monitor_new(false, false);
    if (monitor == nullptr) return {};
    std::vector<std::string> paths = drainMonitor(monitor);
    xwii_monitor_unref(monitor);
    return paths;
}

constexpr unsigned kAccelAxes[3] = {ABS_RX, ABS_RY, ABS_RZ};
constexpr unsigned kIrAxes[8] = {ABS_HAT0X, ABS_HAT0Y, ABS_HAT1X, ABS_HAT1Y,
                                 ABS_HAT2X, ABS_HAT2Y, ABS_HAT3X, ABS_HAT3Y};

class XwiiDevice final : public RemoteDevice {
   public:
    XwiiDevice(xwii_iface* iface, const std::string& path)
        : iface_(iface),
          accel_(EvdevAxes::open(path, XWII_NAME_ACCEL)),
          ir_(EvdevAxes::open(path, XWII_NAME_IR)) {}
    ~XwiiDevice() override { xwii_iface_unref(iface_); }
    XwiiDevice(const XwiiDevice&) = delete;
    XwiiDevice& operator=(const XwiiDevice&) = delete;

    void readEvents(std::vector<RemoteEvent>* events) override {
        // The first reading is what the devices hold as they are opened.
        bool accelChanged = !read_, irChanged = !read_;
        read_ = true;
        xwii_event ev{};
        xwii_event lastAccel{}, lastIr{};
        for (int n = 0; n < kMaxEventsPerRead && !gone_ && isOpen(); n++) {
            const int result = xwii_iface_dispatch(iface_, &ev, sizeof ev);
            if (result == -EAGAIN) break;
            if (result < 0) {
                gone(events, errorText(result));
                return;
            }
            switch (ev.type) {
                case XWII_EVENT_KEY:
                    events->push_back(keyEvent(keyFor(ev.v.key.code), stateFor(ev.v.key.state)));
                    break;
                case XWII_EVENT_ACCEL:
                    lastAccel = ev;
                    accelChanged = true;
                    break;
                case XWII_EVENT_IR:
                    lastIr = ev;
                    irChanged = true;
                    break;
                default:
                    // Whatever the event (a hot-plug watch, or a removal this library version
                    // has no name for), a closed interface ends the reading; isOpen tells.
                    break;
            }
        }
        if (gone_ || !isOpen()) return;
        if (accelChanged) accel(lastAccel, events);
        if (irChanged) ir(lastIr, events);
    }

    bool isOpen() const override {
        return (xwii_iface_opened(iface_) & kInterfaces) == kInterfaces;
    }

    std::string showChannel(int channel) override {
        for (int led = 0; led < 4; led++) {
            const int result = xwii_iface_set_led(iface_, static_cast<unsigned>(XWII_LED(led + 1)),
                                                  led == channel);
            if (result < 0) return errorText(result);
        }
        return {};
    }

   private:
    void gone(std::vector<RemoteEvent>* events, std::string detail) {
        gone_ = true;
        events->push_back(goneEvent(std::move(detail)));
    }

    // The kernel's values, or the library's when they cannot be read; none before the
    // accelerometer has ever reported (all three at 0).
    void accel(const xwii_event& library, std::vector<RemoteEvent>* events) {
        int v[3] = {library.v.abs[0].x, library.v.abs[0].y, library.v.abs[0].z};
        const bool fromLibrary = library.type == XWII_EVENT_ACCEL;
        if (!(accel_ && accel_->read(kAccelAxes, v, 3)) && !fromLibrary) return;
        if (!fromLibrary && v[0] == 0 && v[1] == 0 && v[2] == 0) return;
        events->push_back(accelEvent(v[0], v[1], v[2]));
    }

    void ir(const xwii_event& library, std::vector<RemoteEvent>* events) {
        int v[8];
        for (int i = 0; i < 4; i++) {
            v[2 * i] = library.v.abs[i].x;
            v[2 * i + 1] = library.v.abs[i].y;
        }
        if (!(ir_ && ir_->read(kIrAxes, v, 8)) && library.type != XWII_EVENT_IR) return;
        IrSlot slots[4];
        for (int i = 0; i < 4; i++) {
            xwii_event_abs abs{};
            abs.x = v[2 * i];
            abs.y = v[2 * i + 1];
            slots[i] = {xwii_event_ir_is_valid(&abs), abs.x, abs.y};
        }
        events->push_back(irEvent(slots));
    }

    xwii_iface* iface_;
    std::optional<EvdevAxes> accel_;
    std::optional<EvdevAxes> ir_;
    bool read_ = false;  // a first reading has been taken
    bool gone_ = false;
};

class XwiimoteBackend final : public WiimoteBackend {
   public:
    XwiimoteBackend() = default;
    ~XwiimoteBackend() override {
        if (watcher_ != nullptr) xwii_monitor_unref(watcher_);
    }
    XwiimoteBackend(const XwiimoteBackend&) = delete;
    XwiimoteBackend& operator=(const XwiimoteBackend&) = delete;

    std::vector<RemoteInfo> list() override { return describe(presentPaths()); }

    std::vector<RemoteInfo> arrivals() override {
        if (!started_) {
            started_ = true;
            watcher_ = xwii_monitor_new(true, false);
            // Non-blocking, so that polling it never waits for a Remote to appear.
            if (watcher_ != nullptr && xwii_monitor_get_fd(watcher_, false) < 0) {
                xwii_monitor_unref(watcher_);
                watcher_ = nullptr;
            }
        }
        // The monitor's first batch is the Remotes present now; after it, those plugged in.
        if (watcher_ != nullptr) return describe(drainMonitor(watcher_));
        if (callsToRescan_-- > 0) return {};
        callsToRescan_ = kRescanCalls;
        std::vector<std::string> fresh;
        std::set<std::string> now;
        for (std::string& path : presentPaths()) {
            if (!lastSeen_.count(path)) fresh.push_back(path);
            now.insert(std::move(path));
        }
        lastSeen_ = std::move(now);
        return describe(fresh);
    }

    RemoteDetails details(const RemoteInfo& remote) override {
        RemoteDetails d;
        d.address = bluetoothAddress(remote.path);
        xwii_iface* iface = nullptr;
        int result = xwii_iface_new(&iface, remote.path.c_str());
        if (result == 0) {
            uint8_t capacity = 0;
            result = xwii_iface_get_battery(iface, &capacity);
            if (result == 0) d.batteryPercent = capacity;
            xwii_iface_unref(iface);
        }
        if (result < 0) d.batteryError = errorText(result);
        return d;
    }

    // On the opening thread, while arrivals() runs in the frames.
    OpenResult open(const RemoteInfo& remote) const override {
        xwii_iface* iface = nullptr;
        int result = xwii_iface_new(&iface, remote.path.c_str());
        if (result < 0) return failure(result);
        result = xwii_iface_open(iface, kInterfaces);
        if (result < 0) {
            xwii_iface_unref(iface);
            return failure(result);
        }
        // Safe to ignore: without the watch a Remote going away still shows, as its devices
        // being closed (isOpen) or a failed read.
        xwii_iface_watch(iface, true);
        OpenResult opened;
        opened.device = std::make_unique<XwiiDevice>(iface, remote.path);
        // The driver's "devtype" reads "pending" until the Remote has said what it is, as
        // it may have when the Remote appeared; its devices are made after that.
        opened.name = nameFor(remote.path);
        return opened;
    }

   private:
    static std::vector<RemoteInfo> describe(const std::vector<std::string>& paths) {
        std::vector<RemoteInfo> remotes;
        for (const std::string& path : paths) remotes.push_back({path, nameFor(path)});
        return remotes;
    }

    static OpenResult failure(int negativeErrno) {
        OpenResult r;
        r.detail = errorText(negativeErrno);
        r.error = openErrorFor(-negativeErrno);
        return r;
    }

    bool started_ = false;
    xwii_monitor* watcher_ = nullptr;
    int callsToRescan_ = 0;
    std::set<std::string> lastSeen_;
};

}  // namespace

std::unique_ptr<WiimoteBackend> makeXwiimoteBackend() {
    return std::make_unique<XwiimoteBackend>();
}

}  // namespace vantrel
