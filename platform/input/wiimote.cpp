// Real Wii Remotes: which Remote plays on which channel, and the driver's events turned into
// one RemoteState per channel and frame (the roll in input/wiimote_roll.cpp). A Remote is
// opened beside the frames (input/wiimote_opener.h), and tried again when it was not ready,
// or, for its first two seconds, when its devices may not be opened: udev may not have
// applied the rule yet.
#include "input/wiimote.h"

#include <algorithm>
#include <chrono>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "input/wiimote_opener.h"
#include "input/wiimote_roll.h"

namespace vantrel {
namespace {

// A Remote that has just connected may take a moment to offer its camera and accelerometer.
constexpr int kOpenRetryFrames = 15;
constexpr int kOpenAttempts = 12;
// A Remote that did not answer while its camera was set up is given a few more chances.
constexpr int kTryAgainAttempts = 4;
// Right after the kernel makes a Remote's devices they are root's, until udev has applied the
// rule; for about two seconds a refusal means "not ready yet", not "no rule".
constexpr int kPermissionGraceFrames = 120;
// About three seconds, for the udev rule to make the LED files writable.
constexpr int kLedRetryFrames = 180;
// Before the first frame, nothing is held up by waiting for the Remotes already there.
constexpr std::chrono::milliseconds kStartupWait{5000};

// The package installs the rule; from a build folder it is copied by hand (docs/hardware.md says
// how).
constexpr char kUdevRule[] = "70-vantrel-wiimote.rules";

u32 buttonFor(RemoteKey key) {
    switch (key) {
        case RemoteKey::kA:
            return WPAD_BUTTON_A;
        case RemoteKey::kB:
            return WPAD_BUTTON_B;
        case RemoteKey::kHome:
            return WPAD_BUTTON_HOME;
        case RemoteKey::kPlus:
            return WPAD_BUTTON_PLUS;
        case RemoteKey::kMinus:
            return WPAD_BUTTON_MINUS;
        case RemoteKey::kOne:
            return WPAD_BUTTON_1;
        case RemoteKey::kTwo:
            return WPAD_BUTTON_2;
        case RemoteKey::kOther:
            return 0;
    }
    return 0;
}

// The driver reports the Remote's 10-bit readings less 512, so 1 g is about 100 counts; the
// console's byte is the top 8 bits of the same reading: (v + 512) / 4, rounded down, which
// puts the Remote lying face up at about (128, 128, 154). Each byte is clamped to 1..255, so
// a connected Remote never reads (0, 0, 0).
u8 accelByte(int reading) {
    return static_cast<u8>(std::clamp((reading + 512) >> 2, 1, 255));
}

struct Channel {
    std::unique_ptr<RemoteDevice> device;  // none: the channel is free
    std::string path;
    u32 held = 0;
    u32 pressed = 0;  // went down since the last sample
    bool haveAccel = false;
    int accel[3] = {0, 0, 0};
    IrSlot ir[4];
    RollFilter roll;
    int ledFramesLeft = 0;  // above 0: the LEDs are not lit yet and are tried again each frame
};

struct Waiting {
    RemoteInfo info;
    int notReady = 0;     // opens that found no buttons, accelerometer or camera
    int unanswered = 0;   // opens the Remote did not answer
    int framesKnown = 0;  // frames since it was found
    int framesToWait = 0;
    bool underWay = false;  // with the opener now
};

}  // namespace

struct WiimoteSource::Impl {
    std::unique_ptr<WiimoteBackend> backend;
    std::ostream& messages;
    Channel channels[kRemotes];
    std::vector<Waiting> waiting;
    std::set<std::string> warned;  // devices already named in a message about opening
    std::vector<RemoteEvent> events;
    RemoteOpener opener{*backend};  // last: stopped before the devices and the backend go

    Impl(std::unique_ptr<WiimoteBackend> b, std::ostream& m) : backend(std::move(b)), messages(m) {}

    int connected() const {
        int n = 0;
        for (const Channel& c : channels) n += c.device != nullptr;
        return n;
    }

    int underWay() const {
        int n = 0;
        for (const Waiting& w : waiting) n += w.underWay;
        return n;
    }

    bool known(const std::string& path) const {
        for (const Channel& c : channels)
            if (c.device && c.path == path) return true;
        for (const Waiting& w : waiting)
            if (w.info.path == path) return true;
        return false;
    }

    void warnOnce(const std::string& path, const std::string& text) {
        if (warned.insert(path).second) messages << "vantrel: " << text << "\n";
    }

    void release(int index, const std::string& detail) {
        Channel& c = channels[index];
        messages << "vantrel: Wiimote #" << index + 1 << " went away ("
                 << (detail.empty() ? c.path : c.path + ": " + detail)
                 << "); its channel is free\n";
        c = Channel{};
    }

    // Takes in what the Remote sent; a Remote that has gone frees its channel.
    void drain(int index) {
        Channel& c = channels[index];
        events.clear();
        c.device->readEvents(&events);
        for (const RemoteEvent& e : events) {
            switch (e.kind) {
                // A press shows in the sample it falls in even when its release comes in the
                // same frame; the release, from the next one. Auto-repeat counts as held.
                case RemoteEvent::Kind::kKey: {
                    const u32 button = buttonFor(e.key);
                    if (e.state == KeyState::kReleased) {
                        c.held &= ~button;
                    } else {
                        c.held |= button;
                        c.pressed |= button;
                    }
                    break;
                }
                case RemoteEvent::Kind::kAccel:
                    std::copy(e.accel, e.accel + 3, c.accel);
                    c.haveAccel = true;
                    break;
                case RemoteEvent::Kind::kIr:
                    std::copy(e.ir, e.ir + 4, c.ir);
                    break;
                case RemoteEvent::Kind::kGone:
                    release(index, e.detail);
                    return;
            }
        }
        if (!c.device->isOpen()) release(index, "its device was closed");
    }

    void drainAll() {
        for (int i = 0; i < kRemotes; i++)
            if (channels[i].device) drain(i);
    }

    void showChannel(int index, bool lastTry) {
        Channel& c = channels[index];
        const std::string problem = c.device->showChannel(index);
        if (problem.empty()) {
            c.ledFramesLeft = 0;
        } else if (lastTry) {
            c.ledFramesLeft = 0;
            warnOnce(c.path, "cannot light the player LEDs of " + c.path + ": " + problem +
                                 " (the udev rule " + kUdevRule +
                                 " lets the input group light them: see docs/hardware.md); the "
                                 "Remote works without them");
        }
    }

    // The udev rule makes the LED files writable a moment after the Remote appears.
    void retryLeds() {
        for (int i = 0; i < kRemotes; i++)
            if (channels[i].device && channels[i].ledFramesLeft > 0)
                showChannel(i, --channels[i].ledFramesLeft == 0);
    }

    // Returns false when there is no free channel for it (the device is then closed).
    bool take(const RemoteInfo& info, std::unique_ptr<RemoteDevice> device) {
        int index = 0;
        while (index < kRemotes && channels[index].device) index++;
        if (index == kRemotes) return false;
        Channel& c = channels[index];
        c = Channel{};
        c.device = std::move(device);
        c.path = info.path;
        messages << "vantrel: Wiimote #" << index + 1 << " connected: " << info.path << " ("
                 << info.name << ")\n";
        c.ledFramesLeft = kLedRetryFrames;
        showChannel(index, false);
        drain(index);
        return true;
    }

    void findArrivals() {
        for (RemoteInfo& info : backend->arrivals())
            if (!known(info.path)) waiting.push_back({std::move(info)});
    }

    // One frame less to wait for those that are to be tried again.
    void tick() {
        for (Waiting& w : waiting) {
            w.framesKnown++;
            if (!w.underWay && w.framesToWait > 0) w.framesToWait--;
        }
    }

    // Asks for the opens that are due, no more than there are free channels.
    void request() {
        int free = kRemotes - connected() - underWay();
        for (Waiting& w : waiting) {
            if (free == 0) break;
            if (w.underWay || w.framesToWait > 0) continue;
            w.underWay = true;
            opener.ask(w.info);
            free--;
        }
    }

    // Returns whether the device is done with: taken in, or given up.
    bool handleOpen(Waiting& w, OpenResult& opened) {
        const std::string& path = w.info.path;
        switch (opened.error) {
            case OpenError::kNone:
                // What the Remote is, read once it has said (before, the driver may not know).
                if (!opened.name.empty()) w.info.name = opened.name;
                if (take(w.info, std::move(opened.device))) return true;
                w.framesToWait = kOpenRetryFrames;
                return false;
            case OpenError::kPermissionDenied:
                if (w.framesKnown < kPermissionGraceFrames) {
                    w.framesToWait = kOpenRetryFrames;
                    return false;
                }
                warnOnce(path, "cannot open the Wii Remote at " + path + ": " + opened.detail +
                                   ". Install Vantrel's package, or copy its udev rule " +
                                   kUdevRule +
                                   " into /etc/udev/rules.d (see docs/hardware.md),"
                                   " and reconnect the Remote; going on without it");
                return true;
            case OpenError::kGone:
                if (++w.notReady < kOpenAttempts) {
                    w.framesToWait = kOpenRetryFrames;
                    return false;
                }
                warnOnce(path, "ignoring the device at " + path + ": " + opened.detail +
                                   " (it does not offer a Wii Remote's buttons, accelerometer"
                                   " and camera)");
                return true;
            case OpenError::kTryAgain:
                if (++w.unanswered < kTryAgainAttempts) {
                    w.framesToWait = kOpenRetryFrames;
                    return false;
                }
                warnOnce(path, "cannot open the Wii Remote at " + path + ": " + opened.detail +
                                   ", " + std::to_string(w.unanswered) +
                                   " times; switch it off and on to try again; going on"
                                   " without it");
                return true;
            case OpenError::kOther:
                warnOnce(path, "cannot open the Wii Remote at " + path + ": " + opened.detail +
                                   "; going on without it");
                return true;
        }
        return true;
    }

    void collect() {
        for (RemoteOpener::Done& done : opener.takeDone()) {
            const auto it = std::find_if(waiting.begin(), waiting.end(), [&](const Waiting& w) {
                return w.underWay && w.info.path == done.info.path;
            });
            if (it == waiting.end()) continue;
            it->underWay = false;
            if (handleOpen(*it, done.result)) waiting.erase(it);
        }
    }

    void frame() {
        drainAll();
        retryLeds();
        findArrivals();
        tick();
        collect();
        request();
    }

    bool awaitOpens(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        drainAll();
        findArrivals();
        for (;;) {
            request();
            if (underWay() == 0) return true;
            const bool idle = opener.waitIdle(deadline);
            collect();
            if (!idle) return false;
        }
    }

    Sample sample() {
        Sample s;
        for (int i = 0; i < kRemotes; i++) {
            Channel& c = channels[i];
            RemoteState& r = s.remotes[i];
            if (!c.device) continue;
            r.connected = true;
            r.buttons = (c.held | c.pressed) & kRemoteButtons;
            c.pressed = 0;
            if (c.haveAccel) {
                c.roll.step(c.accel[0], c.accel[2]);
                r.accel = {accelByte(c.accel[0]), accelByte(c.accel[1]), accelByte(c.accel[2])};
            } else {
                r.accel = kAccelAtRest;
            }
            for (int k = 0; k < 4; k++) r.dots[k] = cameraDot(c.ir[k], c.roll.angle());
        }
        return s;
    }
};

WiimoteSource::WiimoteSource(std::unique_ptr<WiimoteBackend> backend, std::ostream& messages)
    : impl_(std::make_unique<Impl>(std::move(backend), messages)) {}

WiimoteSource::~WiimoteSource() = default;

bool WiimoteSource::awaitOpens(std::chrono::milliseconds limit) {
    return impl_->awaitOpens(limit);
}

int WiimoteSource::probe() {
    impl_->awaitOpens(kStartupWait);
    return impl_->connected();
}

void WiimoteSource::moveRemote(int from, int to) {
    Channel& source = impl_->channels[from];
    Channel& target = impl_->channels[to];
    if (!source.device || target.device) return;
    std::swap(source, target);
    // Tried again for a while, as when it connected; a lasting failure is said only once.
    target.ledFramesLeft = kLedRetryFrames;
    impl_->showChannel(to, false);
    impl_->messages << "vantrel: Wiimote #" << from + 1 << " is Wiimote #" << to + 1
                    << " from now on: " << target.path << "\n";
}

Sample WiimoteSource::startup() {
    impl_->awaitOpens(kStartupWait);
    return impl_->sample();
}

std::optional<Sample> WiimoteSource::next() {
    impl_->frame();
    return impl_->sample();
}

}  // namespace vantrel
