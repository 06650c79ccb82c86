// Real Wii Remotes: channel assignment, and the translation of the driver's events into one
// RemoteState per channel and frame.
//
// Serves:      Linux, through a WiimoteBackend (the real one is xwiimote_backend.cpp).
// Limits:      see wiimote.h. The orientation constants below are the driver's conventions as
//              we read them; the perspective calibration absorbs a mirrored or turned picture,
//              so a mistake there shows only on the test screen, never in the drawing.
// Depends on:  the standard library.
//
// Translation rules, per channel:
// - Buttons: a press shows the button down in the sample it falls in, even when its release
//   comes in the same frame; the release shows from the next sample. Auto-repeat counts as
//   held. Keys other than A, B, HOME, + and − are read and ignored.
// - Accelerometer: the driver reports the Remote's 10-bit readings less 512, so 1 g is about
//   100 counts; the console's byte is the top 8 bits of the same reading: (v + 512) / 4,
//   rounded down, which puts the Remote lying face up at about (128, 128, 154). Each byte is
//   clamped to 1..255, so a connected Remote never reads (0, 0, 0), and until the first
//   reading arrives the bytes are those of a Remote at rest.
// - Camera: an invalid slot is empty (x = y = 0). A valid slot's position is turned into the
//   view from behind the Remote (a light moving right as seen from behind it moves towards
//   larger x; a light moving up, towards smaller y), then rotated about (512, 384) by the
//   roll angle and rounded to whole pixels. A result below 0 is kept as its 32-bit two's-
//   complement pattern; a dot that lands on exactly (0, 0) reads as an empty slot, as on the
//   console.
// - Roll: the angle by which the Remote is turned clockwise about its pointing axis, as seen
//   from behind it, from the accelerometer's x and z: atan2(x, z). Turned clockwise, the
//   camera sees the world turned anticlockwise; the correction turns the dots clockwise by
//   the same angle on the picture (y down), with (dx, dy) the position less the centre:
//   x' = 512 + dx cos a − dy sin a, y' = 384 + dx sin a + dy cos a. At 90°, (612, 384) becomes
//   (512, 484); at 180°, (612, 484) becomes (412, 284).
// - Steadying the roll: x and z are low-passed (a fifth of the way to each new reading per
//   frame, about 20 frames to follow a 90° turn to within a degree); then the angle is held
//   while the smoothed angle stays within a dead band of 6.5 counts' worth of angle
//   (6.5 / |(x, z)| radians, 3.6° at 1 g), and follows it when it leaves the band until it
//   has moved less than the band over 20 frames. Noise of ±2 counts on each axis moves the
//   smoothed vector by at most 2.83 counts either way, an angle spread of at most
//   5.66 / |(x, z)|: inside the band, so a Remote at rest is held and its dots do not move once it
//   has settled, 20 frames after connecting.
#include "input/wiimote.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <numbers>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "dimensions.h"
#include "input/pool.h"
#include "input/sim.h"
#include "input/window_input.h"

namespace vantrel {
namespace {

constexpr double kCentreX = 512.0;
constexpr double kCentreY = 384.0;

// The driver's camera columns run from right to left as seen from behind the Remote (the
// sensor's picture is mirrored); its rows run from top to bottom.
constexpr bool kDriverColumnsMirrored = true;
// The driver's accelerometer x grows towards the Remote's left side (seen from behind, buttons
// up), so turning it clockwise makes x positive: +1. Flip to -1 if the test screen shows the
// dots turning with the Remote rather than staying put.
constexpr double kRollSign = 1.0;

constexpr double kSmoothing = 0.2;
constexpr int kSettleFrames = 20;
constexpr double kDeadBandCounts = 6.5;
// Below this length of (x, z) the Remote points nearly straight up or down and its roll
// cannot be told; the angle it had is kept.
constexpr double kMinRollCounts = 40.0;

// A Remote that has just connected may take a moment to offer its camera and accelerometer.
constexpr int kOpenRetryFrames = 15;
constexpr int kOpenAttempts = 12;

constexpr char kUdevRule[] = "/etc/udev/rules.d/70-vantrel-wiimote.rules";

double wrapAngle(double a) {
    return std::remainder(a, 2.0 * std::numbers::pi);
}

class RollFilter {
   public:
    void step(int x, int z) {
        if (!started_) {
            fx_ = x;
            fz_ = z;
            started_ = true;
        } else {
            fx_ += kSmoothing * (x - fx_);
            fz_ += kSmoothing * (z - fz_);
        }
        const double length = std::hypot(fx_, fz_);
        if (length < kMinRollCounts) return;
        const double smoothed = std::atan2(kRollSign * fx_, fz_);
        const double band = kDeadBandCounts / length;
        if (holding_) {
            if (std::fabs(wrapAngle(smoothed - angle_)) <= band) return;
            holding_ = false;
            count_ = 0;
        }
        angle_ = smoothed;
        recent_[next_] = smoothed;
        next_ = (next_ + 1) % kSettleFrames;
        count_ = std::min(count_ + 1, kSettleFrames);
        if (count_ == kSettleFrames && spread() <= band) holding_ = true;
    }
    double angle() const { return angle_; }

   private:
    double spread() const {
        double low = 0, high = 0;
        for (double a : recent_) {
            const double d = wrapAngle(a - angle_);
            low = std::min(low, d);
            high = std::max(high, d);
        }
        return high - low;
    }

    bool started_ = false;
    bool holding_ = false;
    double fx_ = 0, fz_ = 0;
    double angle_ = 0;
    std::array<double, kSettleFrames> recent_{};
    int next_ = 0;
    int count_ = 0;
};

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
        case RemoteKey::kOther:
            return 0;
    }
    return 0;
}

u8 accelByte(int reading) {
    return static_cast<u8>(std::clamp((reading + 512) >> 2, 1, 255));
}

u32 pattern(long value) {
    return static_cast<u32>(static_cast<s32>(value));
}

ir_dot_t cameraDot(const IrSlot& slot, double roll) {
    ir_dot_t dot{};
    if (!slot.valid) return dot;
    const int rx = kDriverColumnsMirrored ? kCameraWidth - 1 - slot.x : slot.x;
    const int ry = slot.y;
    const double dx = rx - kCentreX;
    const double dy = ry - kCentreY;
    const double c = std::cos(roll);
    const double s = std::sin(roll);
    dot.visible = 1;
    dot.x = pattern(std::lround(kCentreX + dx * c - dy * s));
    dot.y = pattern(std::lround(kCentreY + dx * s + dy * c));
    dot.rx = static_cast<s16>(rx);
    dot.ry = static_cast<s16>(ry);
    return dot;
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
};

struct Waiting {
    RemoteInfo info;
    int attempts = 0;
    int framesToWait = 0;
};

}  // namespace

struct WiimoteSource::Impl {
    std::unique_ptr<WiimoteBackend> backend;
    std::ostream& messages;
    Channel channels[kRemotes];
    std::vector<Waiting> waiting;
    std::set<std::string> warned;  // devices already named in a message about opening
    std::vector<RemoteEvent> events;

    Impl(std::unique_ptr<WiimoteBackend> b, std::ostream& m) : backend(std::move(b)), messages(m) {}

    int connected() const {
        int n = 0;
        for (const Channel& c : channels) n += c.device != nullptr;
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

    // Takes in what the Remote sent; a Remote that has gone frees its channel.
    void drain(int index) {
        Channel& c = channels[index];
        events.clear();
        c.device->readEvents(&events);
        for (const RemoteEvent& e : events) {
            switch (e.kind) {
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
                    messages << "vantrel: Wiimote #" << index + 1 << " went away ("
                             << (e.detail.empty() ? c.path : c.path + ": " + e.detail)
                             << "); its channel is free\n";
                    c = Channel{};
                    return;
            }
        }
    }

    void take(const RemoteInfo& info, std::unique_ptr<RemoteDevice> device) {
        int index = 0;
        while (channels[index].device) index++;
        Channel& c = channels[index];
        c = Channel{};
        c.device = std::move(device);
        c.path = info.path;
        messages << "vantrel: Wiimote #" << index + 1 << " connected: " << info.path << " ("
                 << info.name << ")\n";
        const std::string ledProblem = c.device->showChannel(index);
        if (!ledProblem.empty())
            warnOnce(info.path, "cannot light the player LEDs of " + info.path + ": " + ledProblem +
                                    " (see the udev rule in the README, " + kUdevRule +
                                    "); the Remote works without them");
        drain(index);
    }

    // Opens what has appeared, a free channel for each; returns when nothing is left to try
    // in this frame.
    void admit() {
        for (RemoteInfo& info : backend->arrivals())
            if (!known(info.path)) waiting.push_back({std::move(info), 0, 0});
        for (auto it = waiting.begin(); it != waiting.end();) {
            if (connected() == kRemotes) break;
            if (it->framesToWait > 0) {
                it->framesToWait--;
                ++it;
                continue;
            }
            OpenResult opened = backend->open(it->info);
            const std::string& path = it->info.path;
            bool done = true;
            switch (opened.error) {
                case OpenError::kNone:
                    take(it->info, std::move(opened.device));
                    break;
                case OpenError::kPermissionDenied:
                    warnOnce(path, "cannot open the Wii Remote at " + path + ": " + opened.detail +
                                       ". Install the udev rule from the README" + " as " +
                                       kUdevRule + " and reconnect the Remote (or run" +
                                       " as root); going on without it");
                    break;
                case OpenError::kGone:
                    if (++it->attempts < kOpenAttempts) {
                        it->framesToWait = kOpenRetryFrames;
                        done = false;
                    } else {
                        warnOnce(path, "ignoring the device at " + path + ": " + opened.detail +
                                           " (it does not offer a Wii Remote's" +
                                           " buttons, accelerometer and camera)");
                    }
                    break;
                case OpenError::kOther:
                    warnOnce(path, "cannot open the Wii Remote at " + path + ": " + opened.detail +
                                       "; going on without it");
                    break;
            }
            it = done ? waiting.erase(it) : it + 1;
        }
    }

    void look() {
        for (int i = 0; i < kRemotes; i++)
            if (channels[i].device) drain(i);
        admit();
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

int WiimoteSource::probe() {
    impl_->look();
    return impl_->connected();
}

void WiimoteSource::moveRemote(int from, int to) {
    Channel& source = impl_->channels[from];
    Channel& target = impl_->channels[to];
    if (!source.device || target.device) return;
    std::swap(source, target);
    target.device->showChannel(to);  // a failure was said when the Remote connected
    impl_->messages << "vantrel: Wiimote #" << from + 1 << " is Wiimote #" << to + 1
                    << " from now on: " << target.path << "\n";
}

Sample WiimoteSource::startup() {
    impl_->look();
    return impl_->sample();
}

std::optional<Sample> WiimoteSource::next() {
    impl_->look();
    return impl_->sample();
}

int listRemotes(WiimoteBackend& backend, std::ostream& out) {
    const std::vector<RemoteInfo> remotes = backend.list();
    if (remotes.empty())
        out << "No Wii Remote found. Pair one and switch it on (see the README), then try "
               "again.\n";
    for (const RemoteInfo& r : remotes) out << r.path << "  " << r.name << "\n";
    return 0;
}

namespace {

bool listRequested = false;

void addWiimoteOptions(CLI::App& app) {
    listRequested = false;
    CLI::Option_group* group = app.add_option_group("Real Wii Remotes");
    group->add_flag("--list-remotes", listRequested,
                    "List the Wii Remotes connected now, with their device paths, and exit");
}

std::string checkWiimoteOptions(const CommonChoices& chosen) {
    const std::string other = chosen.otherThan("--list-remotes");
    if (listRequested && !other.empty())
        return "--list-remotes only lists the Remotes connected now; it takes no other option "
               "(not " +
               other + ")";
    return {};
}

std::optional<int> listCommand() {
    if (!listRequested) return std::nullopt;
    return listRemotes(*makeXwiimoteBackend(), std::cout);
}

constexpr int kCameraChannel = 1;

}  // namespace

InputChoice chooseRealRemotes(std::unique_ptr<WiimoteBackend> backend,
                              const InputContext& context) {
    auto remotes = std::make_unique<WiimoteSource>(std::move(backend), context.messages);
    const int found = remotes->probe();
    if (found == 0)
        return InputChoice::waiting(std::move(remotes),
                                    "no Wii Remote is connected yet: the title asks for the "
                                    "camera Remote until one connects",
                                    "no Wii Remote found");
    if (found == 1 && context.window != nullptr) {
        // One Remote is enough: it is the camera, and the keyboard is the Remote in the hand
        // until a second one connects and takes that channel.
        remotes->moveRemote(0, kCameraChannel);
        std::vector<std::unique_ptr<InputSource>> pool;
        pool.push_back(std::move(remotes));
        pool.push_back(makeKeyboardRemote(*context.window));
        return InputChoice::ready(
            std::make_unique<InputPool>(std::move(pool)),
            "one Wii Remote found: it is the camera, Wiimote #2, and the keyboard plays "
            "Wiimote #1's buttons (see --help for the keys) until a second Remote connects");
    }
    return InputChoice::ready(
        std::move(remotes),
        "using the Wii Remotes (" + std::to_string(found) +
            (found == 1 ? " connected; another may connect later)" : " connected)"));
}

namespace {

InputChoice createWiimote(const InputContext& context) {
    return chooseRealRemotes(makeXwiimoteBackend(), context);
}

}  // namespace

const InputBackend kWiimoteInput = {
    "wiimote",         "real Wii Remotes, through the kernel's hid-wiimote driver",
    addWiimoteOptions, checkWiimoteOptions,
    listCommand,       createWiimote};

}  // namespace vantrel
