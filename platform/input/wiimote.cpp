// Real Wii Remotes: channel assignment, and the translation of the driver's events into one
// RemoteState per channel and frame.
//
// Serves:      Linux, through a WiimoteBackend (the real one is xwiimote_backend.cpp).
// Limits:      see wiimote.h. The orientation constants below are the driver's conventions as
//              we read them; the perspective calibration absorbs a mirrored or turned picture,
//              so a mistake there shows only on the test screen, never in the drawing.
// Depends on:  the standard library (a thread for opening).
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
// - Camera: an invalid slot is empty (x = y = 0), and so is a slot the driver gives as (0, 0),
//   whatever the roll: opened again within one connection, a Remote reports each unlit slot
//   as (0, 0) until it first lights (the kernel sends only values that change, and the
//   library starts from zero), and that must not read as a light. A valid slot's position is
//   turned into the view from behind the Remote (a light moving right as seen from behind it
//   moves towards larger x; a light moving up, towards smaller y), then rotated about
//   (512, 384) by the roll angle and rounded to whole pixels. A result below 0 is kept as its
//   32-bit two's- complement pattern; a dot that lands on exactly (0, 0) reads as an empty slot, as
//   on the console.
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
//
// Opening: a frame never waits for a Remote to open (that sets up its camera over the radio
// link and can take seconds); a worker thread opens them in the order found, and each frame
// takes in those that have opened, on the lowest free channel. Start-up waits for the Remotes
// already there, up to a few seconds. A Remote that is not ready yet, or did not answer, is
// tried again a quarter of a second later, a few times; one whose devices may not be opened
// is tried so for its first two seconds, while udev may not have applied the rule yet. Its
// LEDs are tried again each frame for about three seconds before we say that they cannot be
// lit.
#include "input/wiimote.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <iostream>
#include <mutex>
#include <numbers>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bluez/pairing.h"
#include "dimensions.h"
#include "input/pool.h"
#include "input/sim.h"
#include "input/window_input.h"

namespace vantrel {
namespace {

constexpr double kCentreX = kCameraWidth / 2.0;
constexpr double kCentreY = kCameraHeight / 2.0;

// The driver's camera columns run from right to left as seen from behind the Remote (the
// sensor's picture is mirrored); its rows run from top to bottom.
constexpr bool kDriverColumnsMirrored = true;
// The driver's accelerometer x grows towards the Remote's left side (seen from behind, buttons
// up), so turning it clockwise makes x positive: +1.
//
// Only the product of kRollSign and the column mirroring matters to the roll: flipping one
// alone turns the correction the wrong way, doubling the Remote's roll instead of undoing it;
// flipping both mirrors the picture and keeps it upright, which the calibration absorbs.
// Worked case: a light to the right of the screen shows right of the centre while the Remote
// is level. Rolled 90° to the right (clockwise seen from behind), the Remote's top faces
// the light, so the camera sees it at the top of its view, at (512, 284) say; x reads +1 g,
// the roll is +90°, and the correction turns (512, 284) into (612, 384): still on the
// right. With kRollSign alone flipped, it would jump to (412, 384), on the left; with the
// mirroring alone flipped, it would show on the left while level and jump right when rolled.
// The test screen's check (README): hold a light still and roll the camera Remote; its dot
// stays where it was.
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
// A Remote that did not answer while its camera was set up is given a few more chances.
constexpr int kTryAgainAttempts = 4;
// Right after the kernel makes a Remote's devices they are root's, until udev has applied the
// rule; for about two seconds a refusal means "not ready yet", not "no rule".
constexpr int kPermissionGraceFrames = 120;
// About three seconds, for the udev rule to make the LED files writable.
constexpr int kLedRetryFrames = 180;
// Before the first frame, nothing is held up by waiting for the Remotes already there.
constexpr std::chrono::milliseconds kStartupWait{5000};

// The package installs the rule; from a build folder it is copied by hand (the README says how).
constexpr char kUdevRule[] = "70-vantrel-wiimote.rules";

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
        case RemoteKey::kOne:
            return WPAD_BUTTON_1;
        case RemoteKey::kTwo:
            return WPAD_BUTTON_2;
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
    if (!slot.valid || (slot.x == 0 && slot.y == 0)) return dot;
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

// Opens Remotes on a thread of its own, one at a time in the order asked: opening one sets up
// its camera over the radio link, each register write waiting up to a second for the Remote's
// answer, and no frame may wait for that.
class Opener {
   public:
    struct Done {
        RemoteInfo info;
        OpenResult result;
    };

    explicit Opener(WiimoteBackend& backend) : backend_(backend), worker_([this] { run(); }) {}
    ~Opener() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            asked_.clear();
        }
        wake_.notify_all();
        // An open under way cannot be cut short, so the end of the program waits for it.
        worker_.join();
    }
    Opener(const Opener&) = delete;
    Opener& operator=(const Opener&) = delete;

    void ask(const RemoteInfo& info) {
        {
            std::lock_guard lock(mutex_);
            asked_.push_back(info);
        }
        wake_.notify_one();
    }

    // The opens finished since the last call, oldest first.
    std::vector<Done> takeDone() {
        std::lock_guard lock(mutex_);
        return std::exchange(done_, {});
    }

    // Waits until nothing is asked or under way, or until `deadline`; returns whether it is so.
    bool waitIdle(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        return idle_.wait_until(lock, deadline, [this] { return asked_.empty() && !busy_; });
    }

   private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !asked_.empty(); });
            if (stopping_) return;
            RemoteInfo info = std::move(asked_.front());
            asked_.pop_front();
            busy_ = true;
            lock.unlock();
            OpenResult result = openCatching(info);
            lock.lock();
            busy_ = false;
            done_.push_back({std::move(info), std::move(result)});
            idle_.notify_all();
        }
    }

    // An exception must not end the thread, and with it the program: it becomes the reason
    // the device could not be opened.
    OpenResult openCatching(const RemoteInfo& info) {
        try {
            return backend_.open(info);
        } catch (const std::exception& e) {
            OpenResult failed;
            failed.error = OpenError::kOther;
            failed.detail = e.what();
            return failed;
        }
    }

    WiimoteBackend& backend_;
    std::mutex mutex_;
    std::condition_variable wake_;  // the worker's: something asked, or the end
    std::condition_variable idle_;  // waitIdle's: an open finished
    std::deque<RemoteInfo> asked_;
    std::vector<Done> done_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;  // last, so that it starts once everything it uses is there
};

}  // namespace

struct WiimoteSource::Impl {
    std::unique_ptr<WiimoteBackend> backend;
    std::ostream& messages;
    Channel channels[kRemotes];
    std::vector<Waiting> waiting;
    std::set<std::string> warned;  // devices already named in a message about opening
    std::vector<RemoteEvent> events;
    Opener opener{*backend};  // last: stopped before the devices and the backend go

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
                                 " lets the input group light them: see the README); the "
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
                                   " into /etc/udev/rules.d (see the README),"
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
        for (Opener::Done& done : opener.takeDone()) {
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

int listRemotes(WiimoteBackend& backend, std::ostream& out, const BluetoothRemotes* bluetooth) {
    const std::vector<RemoteInfo> remotes = backend.list();
    if (remotes.empty())
        out << "No Wii Remote found. Pair one and switch it on (see the README), then try "
               "again.\n";
    for (const RemoteInfo& r : remotes) {
        const RemoteDetails details = backend.details(r);
        out << r.path << "  " << r.name;
        if (!details.address.empty()) out << "  " << details.address;
        if (details.batteryPercent >= 0)
            out << "  battery " << details.batteryPercent << "%";
        else if (!details.batteryError.empty())
            out << "  battery unknown (" << details.batteryError << ")";
        out << "\n";
    }
    if (bluetooth == nullptr) return 0;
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

namespace {

bool listRequested = false;
bool pairRequested = false;
PairSettings pairSettings;

void addWiimoteOptions(CLI::App& app) {
    listRequested = pairRequested = false;
    pairSettings = PairSettings{};
    CLI::Option_group* group = app.add_option_group("Real Wii Remotes");
    group->add_flag("--list-remotes", listRequested,
                    "List the Wii Remotes connected now, with their device paths, battery levels "
                    "and what Bluetooth knows of them (paired, trusted, connected), and exit");
    addPairOptions(app, &pairSettings, &pairRequested);
}

// The commands take no other option: a mode that ignores an option must not look as if it
// had used it.
std::string checkWiimoteOptions(const CommonChoices& chosen) {
    if (listRequested) {
        const std::string other = chosen.otherThan("--list-remotes");
        if (!other.empty())
            return "--list-remotes only lists the Remotes connected now; it takes no other "
                   "option (not " +
                   other + ")";
    }
    if (pairRequested) {
        for (const std::string& g : chosen.given)
            if (g != "--pair" && g != "--timeout" && g != "--remotes" && g != "--adapter")
                return "--pair only pairs the Remotes; it takes --timeout, --remotes and "
                       "--adapter, and no other option (not " +
                       g + ")";
    } else {
        for (const char* option : {"--timeout", "--remotes", "--adapter"})
            if (chosen.has(option)) return std::string(option) + " goes with --pair";
    }
    return {};
}

std::optional<int> remoteCommands() {
    if (pairRequested) return pairRemotes(pairSettings, std::cout, std::cerr);
    if (!listRequested) return std::nullopt;
    const BluetoothRemotes bluetooth = knownRemotes();
    return listRemotes(*makeXwiimoteBackend(), std::cout, &bluetooth);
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
    remoteCommands,    createWiimote};

}  // namespace vantrel
