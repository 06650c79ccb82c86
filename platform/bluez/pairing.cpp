/*
 * Takes Wii Remotes through trust, pair and connect over BlueZ's D-Bus interface, with one step
 * under way at a time. start() opens the bus client, chooses and powers an adapter, begins the
 * scan and feeds in the devices BlueZ already lists; loop() then alternates between starting a
 * step and waiting. The client's handlers keep devices_ current and set fatal_ when the run cannot
 * go on, while the answers to the steps arrive in stepDone, which moves the same Remote on at
 * once. current_ ties these together: while it names a Remote, advance() starts nothing.
 */
#include "bluez/pairing.h"

#include <signal.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "bluez/agent.h"
#include "bluez/bluez.h"
#include "bluez/known_remotes.h"
#include "paths.h"
#include "program_end.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using bluez::Clock;

constexpr std::chrono::milliseconds kQuickCall = 10s;  // properties, discovery, the agent
// A ceiling, like kConnectCall: callTimeout() shortens both when less of the run is left.
constexpr std::chrono::milliseconds kPairCall = 30s;
constexpr std::chrono::milliseconds kConnectCall = 20s;
// Kept short because finish() runs when the result is already decided: two unanswered calls there
// hold up the exit for about 6 s.
constexpr std::chrono::milliseconds kCleanupCall = 3s;
// Before a Remote whose step failed is tried again: time to press SYNC on it again.
constexpr auto kRetryPause = 2s;

// At file scope because a signal handler gets no context of its own, and of a type a handler may
// write. Holds the signal's number, or 0 while none has come.
volatile sig_atomic_t stopSignal = 0;
extern "C" void onStopSignal(int signal) {
    stopSignal = signal;
}

// Ctrl-C and SIGTERM are held back while we work and let through only while we wait, so that
// one arriving between a check and the wait still ends the wait at once.
class StopSignals {
   public:
    StopSignals() {
        // A signal caught by an earlier run in the same process must not stop this one.
        stopSignal = 0;
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        // The handlers go in before the signals are blocked; the previous actions are kept for the
        // destructor.
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        sigprocmask(SIG_BLOCK, &held, &oldMask_);
        // The caller's own mask less our two signals: whatever else the caller had blocked stays
        // blocked during the wait, and Ctrl-C gets through even if the caller had blocked it.
        waitMask_ = oldMask_;
        sigdelset(&waitMask_, SIGINT);
        sigdelset(&waitMask_, SIGTERM);
    }
    ~StopSignals() {
        // The mask goes back before the handlers. A signal still pending is then delivered to
        // onStopSignal; with the old handlers back first, the default action could end the program
        // before run() returned its status.
        sigprocmask(SIG_SETMASK, &oldMask_, nullptr);
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    // A copy would restore the mask and the handlers a second time.
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    const sigset_t* waitMask() const { return &waitMask_; }
    int caught() const { return stopSignal; }

   private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
    sigset_t oldMask_{};
    sigset_t waitMask_{};
};

std::string remotesText(int n) {
    return std::to_string(n) + (n == 1 ? " Wii Remote" : " Wii Remotes");
}

std::string adapterName(const std::string& path) {
    return nameOf(path);
}

// hci2 before hci10.
bool adapterBefore(const std::string& a, const std::string& b) {
    // Comparing lengths first orders the numbers without parsing them: "hci2" has 4 characters and
    // "hci10" has 5, so hci2 comes first. Names of equal length compare as text, which for digits
    // is the order of the numbers.
    const std::string na = adapterName(a), nb = adapterName(b);
    return na.size() != nb.size() ? na.size() < nb.size() : na < nb;
}

// A device on our adapter, as BlueZ last described it.
struct Device {
    // kWaiting may take a step as soon as the Remote is seen or connected, kResting once retryAt
    // has passed, and kDone is what connectedCount() counts. kBusy is set by nextStep(), but it is
    // current_ that holds other steps back.
    enum class State { kWaiting, kBusy, kResting, kDone };
    std::string address;
    std::string model;  // empty for anything that is not a Wii Remote
    bool paired = false;
    bool trusted = false;
    bool connected = false;
    bool seen = false;  // found by the scan running now (BlueZ shows its signal strength)
    // Paired or connected during this run: a failure to connect is then not a stale key.
    bool keyWorks = false;
    // Keeps notice() from putting the path into found_ twice. It goes with the record, so a Remote
    // that was forgotten and comes back is announced again.
    bool announced = false;
    State state = State::kWaiting;
    // Has a meaning only in kResting.
    Clock::time_point retryAt;
};

// One run of the pairing. The streams are held by reference and must outlive it; the settings are
// copied.
class Pairing {
   public:
    Pairing(const PairSettings& settings, std::ostream& out, std::ostream& err)
        : settings_(settings), out_(out), err_(err) {}

    int run() {
        // Made before start(), so that a Ctrl-C during the setup is held until the first wait
        // instead of ending the program halfway.
        StopSignals signals;
        // An early return needs no finish(): starting the scan is the last thing in start() that
        // can fail, so no scan or pairing of ours is running then.
        if (const std::optional<int> status = start()) return *status;
        const int result = loop(signals);
        finish();
        return result;
    }

   private:
    enum class Step { kTrusting, kPairing, kConnecting, kForgetting };

    // Worded to stand between the address and the outcome, as in "pairing timed out".
    static const char* said(Step step) {
        switch (step) {
            case Step::kTrusting:
                return "trusting";
            case Step::kPairing:
                return "pairing";
            case Step::kConnecting:
                return "connecting";
            case Step::kForgetting:
                return "removing the old pairing";
        }
        return "";
    }

    // Everything up to the scan: nothing to go on, or the exit status.
    std::optional<int> start() {
        try {
            client_ = std::make_unique<bluez::Client>();
        } catch (const sdbus::Error& e) {
            // The advice for a missing bus is given whatever the error was, since nothing but the
            // connection has been tried yet.
            return fail(bluez::advice(bluez::Trouble::kNoBus) + " (" + bluez::failureOf(e).text +
                        ")");
        }
        // Registered before the objects are read, so that a device that appears in between is not
        // missed. One reported both ways does no harm: added() updates the same record, and
        // `announced` stops a second notice.
        client_->watch(
            [this](const std::string& path, const bluez::Interfaces& interfaces) {
                added(path, interfaces);
            },
            [this](const std::string& path, const std::vector<std::string>& interfaces) {
                removed(path, interfaces);
            },
            [this](const std::string& path, const std::string& interface,
                   const bluez::Properties& values, const std::vector<std::string>& invalidated) {
                changed(path, interface, values, invalidated);
            },
            [this] {
                // A handler has no way to return an exit status, so it leaves the reason here and
                // loop() reports it.
                fatal_ =
                    "the bluetooth service stopped while pairing: start it again with: "
                    "sudo systemctl start bluetooth";
            });
        bluez::Objects objects;
        try {
            objects = client_->objects(kQuickCall);
        } catch (const sdbus::Error& e) {
            return failBecause(e, "the bluetooth service did not answer");
        }
        if (const std::optional<int> status = chooseAdapter(objects)) return status;
        // Neither at() can fail: chooseAdapter() took adapter_ from this same snapshot, from an
        // entry that has the adapter interface.
        if (const std::optional<int> status =
                powerOn(objects.at(sdbus::ObjectPath(adapter_)).at(bluez::kAdapterInterface)))
            return status;

        // The lambda reads current_ at the moment the agent asks, so current_ must name the Remote
        // before Pair is sent, as nextStep() sees to.
        agent_ = std::make_unique<bluez::Agent>(
            *client_, [this](const std::string& device) { return device == current_; });
        try {
            agent_->enable(kQuickCall);
        } catch (const sdbus::Error& e) {
            const bluez::Failure f = bluez::failureOf(e);
            // Lack of permission ends the run, while other failures cost us just our own agent.
            // The empty text would be shown only if advice() had no words for this trouble.
            if (f.trouble == bluez::Trouble::kPermission) return failBecause(e, "");
            err_ << "vantrel: pairing without an agent of our own (" << f.text
                 << "); the system's agent answers instead\n";
            agent_.reset();
        }

        try {
            // Wii Remotes are classic Bluetooth devices; leaving out Bluetooth LE makes the
            // scan find them sooner.
            client_->call(adapter_, bluez::kAdapterInterface, "SetDiscoveryFilter", kQuickCall,
                          bluez::Properties{{"Transport", sdbus::Variant(std::string("bredr"))}});
            client_->call(adapter_, bluez::kAdapterInterface, "StartDiscovery", kQuickCall);
            // Set only when the scan is our own. If BlueZ answers InProgress this stays false, and
            // finish() leaves the other scan running.
            discovering_ = true;
        } catch (const sdbus::Error& e) {
            // Someone else's scan finds the Remotes just as well.
            if (e.getName() != "org.bluez.Error.InProgress")
                return failBecause(e,
                                   "cannot start looking for devices on " + adapterName(adapter_));
        }
        out_ << "Looking for " << remotesText(settings_.remotes) << " on " << adapterName(adapter_)
             << ", for up to " << settings_.timeoutSeconds << " s.\n"
             << "Press the red SYNC button under the battery cover of each Wii Remote.\n";
        // Repeats the --adapter the user gave, so that the suggested command works on the same
        // adapter.
        if (settings_.remotes > 1)
            out_ << "Pairing only one? vantrel --pair --remotes 1"
                 << (settings_.adapter.empty() ? "" : " --adapter " + settings_.adapter)
                 << " ends as soon as it is connected.\n";
        out_ << std::flush;
        // After adapter_ is chosen, because added() filters by it, and after the text above, so
        // that the "Found" lines come below it. A Remote that is already connected can thus be
        // handled without the scan finding it.
        for (const auto& [path, interfaces] : objects) added(path, interfaces);
        // Counted from here, so that a slow bus or an adapter being switched on takes nothing from
        // the seconds the user asked for.
        deadline_ = Clock::now() + std::chrono::seconds(settings_.timeoutSeconds);
        return std::nullopt;
    }

    std::optional<int> chooseAdapter(const bluez::Objects& objects) {
        std::vector<std::string> adapters;
        for (const auto& [path, interfaces] : objects)
            if (interfaces.count(bluez::kAdapterInterface)) adapters.push_back(path);
        // The order decides which adapter is the default, and also how the message below lists
        // them.
        std::sort(adapters.begin(), adapters.end(), adapterBefore);
        if (adapters.empty())
            return fail(
                "no Bluetooth adapter found: plug one in, or switch the computer's Bluetooth on "
                "(in its settings, or in the firmware setup)");
        if (settings_.adapter.empty()) {
            adapter_ = adapters.front();
            return std::nullopt;
        }
        // Collects the names passed over; when no adapter matches, it has become the full list for
        // the message.
        std::string names;
        for (const std::string& path : adapters) {
            if (adapterName(path) == settings_.adapter) {
                adapter_ = path;
                return std::nullopt;
            }
            names += (names.empty() ? "" : ", ") + adapterName(path);
        }
        return fail("no Bluetooth adapter " + settings_.adapter + ": this computer has " + names);
    }

    // Returns nothing when the adapter is on or could be switched on, otherwise the exit status
    // after saying why.
    std::optional<int> powerOn(const bluez::Properties& adapter) {
        const std::string name = adapterName(adapter_);
        const std::string blocked = "the Bluetooth adapter " + name +
                                    " is blocked (rfkill): unblock it with: rfkill unblock "
                                    "bluetooth, or with the computer's wireless switch";
        if (bluez::stringProperty(adapter, "PowerState") == "off-blocked") return fail(blocked);
        if (bluez::boolProperty(adapter, "Powered")) return std::nullopt;
        try {
            client_->set(adapter_, bluez::kAdapterInterface, "Powered", sdbus::Variant(true),
                         kQuickCall);
        } catch (const sdbus::Error& e) {
            // The second way to learn of a block: BlueZ may refuse the switch although PowerState
            // did not report one.
            if (bluez::failureOf(e).trouble == bluez::Trouble::kBlocked) return fail(blocked);
            return failBecause(e, "cannot switch the Bluetooth adapter " + name + " on");
        }
        out_ << "The Bluetooth adapter " << name << " was off: switched it on.\n";
        return std::nullopt;
    }

    int loop(const StopSignals& signals) {
        for (;;) {
            // First in each pass, because a Remote that is already trusted, paired and connected
            // becomes kDone here without any call. The checks below then see the new count.
            advance();
            if (!fatal_.empty()) return fail(fatal_);
            const int connected = connectedCount();
            // Tested before the signal and the deadline, so reaching the goal wins if they
            // coincide. The count can exceed the goal: with --remotes 2 and three Remotes already
            // set up and connected, one advance() marks all three done.
            if (connected >= settings_.remotes) {
                out_ << "Done: " << remotesText(connected)
                     << " connected and trusted; from now on they reconnect by themselves when "
                        "a button is pressed.\n"
                     << std::flush;
                return kExitOk;
            }
            if (signals.caught() != 0) {
                out_ << "Stopped: " << connected << " of " << remotesText(settings_.remotes)
                     << " connected.\n"
                     << std::flush;
                // The shell's convention for a program ended by a signal: Ctrl-C is SIGINT, 2,
                // which gives 130; SIGTERM, 15, gives 143.
                return 128 + signals.caught();
            }
            const Clock::time_point now = Clock::now();
            if (now >= deadline_) return timedOut(connected);
            std::vector<Clock::time_point> retries;
            for (const auto& [path, d] : devices_)
                if (d.state == Device::State::kResting) retries.push_back(d.retryAt);
            try {
                client_->wait(pairingWakeUp(deadline_, retries), signals.waitMask());
            } catch (const sdbus::Error& e) {
                return failBecause(e, "lost the system bus");
            }
        }
    }

    // Any Remote connected is enough to start with, so that ends well; none is a failure.
    int timedOut(int connected) {
        // Shared by both outcomes, for example "60 s with 1 of 2 Wii Remotes connected".
        const std::string counted = std::to_string(settings_.timeoutSeconds) + " s with " +
                                    std::to_string(connected) + " of " +
                                    remotesText(settings_.remotes) + " connected";
        if (connected == 0)
            return fail("timed out after " + counted +
                        ": press SYNC on each Remote and run vantrel --pair again "
                        "(or give it longer with --timeout)");
        std::string which;
        // Goes through found_ and not devices_, so that the addresses come in the order the
        // Remotes were found.
        for (const std::string& path : found_) {
            const auto it = devices_.find(path);
            if (it != devices_.end() && it->second.state == Device::State::kDone)
                which += (which.empty() ? "" : ", ") + it->second.address;
        }
        // At least 1, since loop() has already returned when the goal was met. With 1 of 2
        // connected the text says "the other Remote"; with 1 of 4, "the other 3 Wii Remotes".
        const int missing = settings_.remotes - connected;
        out_ << "Time is up after " << counted << ": " << which << ".\n"
             << "That is enough to start Vantrel. To add "
             << (missing == 1 ? "the other Remote" : "the other " + remotesText(missing))
             << " later, run vantrel --pair again and press "
             << (missing == 1 ? "its SYNC button" : "their SYNC buttons") << ".\n"
             << std::flush;
        return kExitOk;
    }

    // What the scan leaves behind is undone; what was paired stays paired.
    void finish() {
        // Still true when the run ends in the middle of a Pair call, for instance on Ctrl-C;
        // current_ then names the Remote being paired.
        if (pairing_) {
            try {
                client_->call(current_, bluez::kDeviceInterface, "CancelPairing", kCleanupCall);
            } catch (const sdbus::Error&) {
                // BlueZ ends a pairing whose caller has left the bus by itself.
            }
        }
        if (discovering_) {
            try {
                client_->call(adapter_, bluez::kAdapterInterface, "StopDiscovery", kCleanupCall);
            } catch (const sdbus::Error&) {
                // Likewise a scan.
            }
        }
        // After the pairing is cancelled and while client_, which the agent was built on, still
        // exists.
        agent_.reset();
    }

    // Starts the next step when no Remote is in the middle of one, taking them in the order
    // they were found.
    void advance() {
        // An unanswered step keeps current_ filled, so the other Remotes wait their turn; after a
        // fatal trouble nothing new is begun.
        if (!current_.empty() || !fatal_.empty()) return;
        const Clock::time_point now = Clock::now();
        // nextStep() leaves found_ alone, so this loop may call it. forget() erases from found_
        // and must not be called from in here.
        for (const std::string& path : found_) {
            const auto it = devices_.find(path);
            if (it == devices_.end()) continue;
            const Device& d = it->second;
            // A connected Remote counts as present even without a signal strength from the scan.
            // One that is neither is passed over, so that it does not hold up the Remotes behind
            // it.
            if (d.state == Device::State::kDone || !(d.seen || d.connected)) continue;
            if (d.state == Device::State::kResting && now < d.retryAt) continue;
            nextStep(path);
            // current_ is empty again if the Remote needed nothing more and is now done; the loop
            // then goes on to the next one in the same pass.
            if (!current_.empty()) return;
        }
    }

    // Trust first, so that the Remote may reconnect by itself later; then pair; then connect
    // at once, since a Remote drops the link a few seconds after pairing unless its input
    // connection opens.
    void nextStep(const std::string& path) {
        // The path must be in devices_, or at() throws; both callers look it up first.
        Device& d = devices_.at(path);
        // Set before any call goes out, because the agent compares against it and advance() is
        // held back by it.
        current_ = path;
        d.state = Device::State::kBusy;
        // Each answer leads back here, so a new Remote passes four times: trust, pair, connect,
        // done. One that is trusted and paired already starts at connect.
        if (!d.trusted) {
            // The answer's handler captures the path and not `d`: the record may be erased before
            // the answer comes, so stepDone() looks it up again.
            client_->setLater(path, bluez::kDeviceInterface, "Trusted", sdbus::Variant(true),
                              kQuickCall, [this, path](const sdbus::Error* e) {
                                  stepDone(path, Step::kTrusting, e, [](Device& t) {
                                      t.trusted = true;
                                      return "trusted";
                                  });
                              });
        } else if (!d.paired) {
            // Tells finish() that there is a pairing to cancel if the run ends before the answer.
            pairing_ = true;
            client_->callLater(path, bluez::kDeviceInterface, "Pair", callTimeout(kPairCall),
                               [this, path](const sdbus::Error* e) {
                                   // Cleared before stepDone(), which may go straight on to
                                   // Connect: a stop during that step must not cancel a pairing
                                   // that is over.
                                   pairing_ = false;
                                   stepDone(path, Step::kPairing, e, [](Device& t) {
                                       t.paired = true;
                                       // A Connect that fails after this is not put down to a
                                       // stale key, so a pairing just made is not removed.
                                       t.keyWorks = true;
                                       return "paired";
                                   });
                               });
        } else if (!d.connected) {
            client_->callLater(path, bluez::kDeviceInterface, "Connect", callTimeout(kConnectCall),
                               [this, path](const sdbus::Error* e) {
                                   stepDone(path, Step::kConnecting, e, [](Device& t) {
                                       t.connected = true;
                                       return nullptr;  // said with the count, below
                                   });
                               });
        } else {
            // Set before the count is taken, so that the line includes this Remote: the first of
            // two reads "1 of 2 Wii Remotes".
            d.state = Device::State::kDone;
            current_.clear();
            out_ << d.address << ": connected (" << connectedCount() << " of "
                 << remotesText(settings_.remotes) << ")\n"
                 << std::flush;
        }
    }

    // The common end of the trust, pair and connect steps. `apply` records the success in the
    // device and returns the word to print, or null for none. It must set the flag itself: if
    // BlueZ's property change has not come in yet, nextStep() would otherwise repeat the same
    // step.
    template <typename Apply>
    void stepDone(const std::string& path, Step step, const sdbus::Error* error, Apply apply) {
        current_.clear();
        const auto it = devices_.find(path);
        if (it == devices_.end()) return;  // BlueZ forgot it meanwhile
        Device& d = it->second;
        if (error != nullptr && !alreadyDone(*error)) {
            stepFailed(path, d, step, *error);
            return;
        }
        if (const char* said = apply(d)) out_ << d.address << ": " << said << "\n" << std::flush;
        // Goes on with the same Remote without returning to advance(), so no other Remote gets in
        // between its pairing and its connecting.
        nextStep(path);
    }

    // These errors mean that the wanted state is there already, for instance because the Remote
    // connected by itself meanwhile, so the step counts as a success.
    static bool alreadyDone(const sdbus::Error& error) {
        return error.getName() == "org.bluez.Error.AlreadyExists" ||
               error.getName() == "org.bluez.Error.AlreadyConnected";
    }

    // Sorts a failure into three: a trouble with a known remedy ends the whole run, a key that may
    // be stale leads to a new pairing, and anything else rests this Remote while the others go on.
    void stepFailed(const std::string& path, Device& d, Step step, const sdbus::Error& error) {
        const bluez::Failure f = bluez::failureOf(error);
        const std::string fix = bluez::advice(f.trouble);
        // A timeout never ends the run, even if advice() has words for it: it can be down to this
        // one Remote not answering.
        if (f.trouble != bluez::Trouble::kTimeout && !fix.empty()) {
            fatal_ = fix + " (" + f.text + ")";
            return;
        }
        if (step == Step::kConnecting && keyMayBeStale(d)) {
            pairAgain(path, d);
            return;
        }
        if (f.trouble == bluez::Trouble::kTimeout && step == Step::kPairing) {
            try {
                // Our giving up on the answer does not end the pairing inside bluetoothd, where it
                // could get in the way of the next Pair.
                client_->call(path, bluez::kDeviceInterface, "CancelPairing", kCleanupCall);
            } catch (const sdbus::Error&) {
                // It has ended already, which is what we asked for.
            }
        }
        err_ << "vantrel: " << d.address << ": " << said(step)
             << (f.trouble == bluez::Trouble::kTimeout ? " timed out" : " failed (" + f.text + ")")
             << ": press SYNC again\n"
             << std::flush;
        // The callers have cleared current_ already, so the others can be served during the pause.
        // Afterwards advance() resumes at the step that failed, since the flags of the finished
        // steps are still set.
        d.state = Device::State::kResting;
        d.retryAt = Clock::now() + kRetryPause;
    }

    // A Remote synced to a console or another computer since has lost our key while BlueZ
    // still says paired, and only a new Pair makes one. Tried once, and only while there is
    // time left to pair it.
    bool keyMayBeStale(const Device& d) const {
        // `seen` means that the scan can find the Remote now, so it can be paired anew. Past the
        // deadline the old pairing is kept, as removing it would leave the Remote with none.
        return d.paired && !d.keyWorks && d.seen && renewed_.count(d.address) == 0 &&
               Clock::now() < deadline_;
    }

    // BlueZ's object goes with the pairing, so the Remote is paired once the scan finds it
    // again, as a new one.
    void pairAgain(const std::string& path, Device& d) {
        // Kept by address outside the Device, whose record goes with the removal. Entered before
        // the call, so that a removal that fails counts as the one try too.
        renewed_.insert(d.address);
        out_ << d.address << ": the old pairing is no longer valid: pairing again\n" << std::flush;
        // stepDone() had cleared it; filled again, it keeps advance() from starting another step
        // until the removal is answered.
        current_ = path;
        // BlueZ has this method on the adapter, with the device's path as its argument.
        client_->callLater(
            adapter_, bluez::kAdapterInterface, "RemoveDevice", kQuickCall,
            [this, path](const sdbus::Error* e) {
                current_.clear();
                if (e == nullptr)
                    forget(path);
                else if (const auto it = devices_.find(path); it != devices_.end())
                    stepFailed(path, it->second, Step::kForgetting, *e);
            },
            sdbus::ObjectPath(path));
    }

    // The time left plus one second, within 1 s and `longest`. With 12 s left a Pair gets 13 s,
    // with 45 s left it gets 30 s, and past the deadline 1 s. The extra second lets loop() reach
    // the deadline first and report a timeout of the run, not a failed step.
    std::chrono::milliseconds callTimeout(std::chrono::milliseconds longest) const {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()) + 1s;
        return std::clamp(left, std::chrono::milliseconds(1s), longest);
    }

    // Counts finished Remotes, not links: one that is connected but not yet trusted or paired is
    // left out.
    int connectedCount() const {
        return static_cast<int>(std::count_if(devices_.begin(), devices_.end(), [](const auto& e) {
            return e.second.state == Device::State::kDone;
        }));
    }

    bool onOurAdapter(const std::string& path, const bluez::Properties& device) const {
        const std::string adapter = bluez::pathProperty(device, "Adapter");
        // Without an Adapter property the path decides. The added "/" matters: without it, the
        // path of hci1 would also match devices under hci10.
        return adapter.empty() ? path.rfind(adapter_ + "/", 0) == 0 : adapter == adapter_;
    }

    void added(const std::string& path, const bluez::Interfaces& interfaces) {
        const auto device = interfaces.find(bluez::kDeviceInterface);
        if (device == interfaces.end() || !onOurAdapter(path, device->second)) return;
        // Devices that are not Wii Remotes are recorded too, since the name may come only with a
        // later change; notice() passes over them until then.
        Device& d = devices_[path];
        update(d, device->second, {});
        notice(path, d);
    }

    void removed(const std::string& path, const std::vector<std::string>& interfaces) {
        const auto has = [&](const char* name) {
            return std::find(interfaces.begin(), interfaces.end(), name) != interfaces.end();
        };
        if (path == adapter_ && has(bluez::kAdapterInterface))
            fatal_ = "the Bluetooth adapter " + adapterName(adapter_) + " went away";
        // Needs no check of the adapter: for a path we never recorded, forget() does nothing.
        if (has(bluez::kDeviceInterface)) forget(path);
    }

    // Should it come back, it is found anew.
    void forget(const std::string& path) {
        // The path leaves both containers together, so found_ names no device without a record. A
        // reference to its Device is dead after this.
        devices_.erase(path);
        found_.erase(std::remove(found_.begin(), found_.end(), path), found_.end());
    }

    void changed(const std::string& path, const std::string& interface,
                 const bluez::Properties& values, const std::vector<std::string>& invalidated) {
        if (interface == bluez::kAdapterInterface && path == adapter_ && values.count("Powered") &&
            !bluez::boolProperty(values, "Powered"))
            fatal_ = "the Bluetooth adapter " + adapterName(adapter_) + " was switched off";
        if (interface != bluez::kDeviceInterface) return;
        const auto it = devices_.find(path);
        // Devices we have no record of, such as those on another adapter, end here.
        if (it == devices_.end()) return;
        Device& d = it->second;
        const bool wasDone = d.state == Device::State::kDone;
        update(d, values, invalidated);
        // Applies just to a finished Remote; a link that drops during a step is left to that
        // step's answer. Back in kWaiting it no longer counts, and advance() takes it up again
        // when it is seen or connected.
        if (wasDone && !d.connected) {
            d.state = Device::State::kWaiting;
            err_ << "vantrel: " << d.address
                 << ": disconnected; press a button on it to connect it again\n"
                 << std::flush;
        }
        // The change may have brought the name or the signal strength that was still lacking.
        notice(path, d);
    }

    // A change carries just the properties that changed, so one that is absent keeps its old value
    // instead of falling back to false.
    static void update(Device& d, const bluez::Properties& values,
                       const std::vector<std::string>& invalidated) {
        if (values.count("Address")) d.address = bluez::stringProperty(values, "Address");
        if (values.count("Name")) d.model = wiiRemoteModel(bluez::stringProperty(values, "Name"));
        if (values.count("Paired")) d.paired = bluez::boolProperty(values, "Paired");
        if (values.count("Trusted")) d.trusted = bluez::boolProperty(values, "Trusted");
        if (values.count("Connected")) d.connected = bluez::boolProperty(values, "Connected");
        // Stays true after a disconnect: having connected once in this run rules out a stale key.
        if (d.connected) d.keyWorks = true;
        if (values.count("RSSI")) d.seen = true;
        // Tested last, so an invalidated signal strength wins: the scan no longer sees the device.
        if (std::find(invalidated.begin(), invalidated.end(), "RSSI") != invalidated.end())
            d.seen = false;
    }

    // A Wii Remote becomes ours to handle once it is there: found by the scan or connected.
    void notice(const std::string& path, Device& d) {
        // Name and presence can arrive in either order, so this is called after every update and
        // acts the first time both are there.
        if (d.announced || d.model.empty() || !(d.seen || d.connected)) return;
        d.announced = true;
        found_.push_back(path);
        out_ << "Found a " << d.model << ": " << d.address << (d.paired ? " (paired already)" : "")
             << "\n"
             << std::flush;
    }

    // Returns the exit status, so that a caller can report and leave in one statement.
    int fail(const std::string& line) {
        err_ << "vantrel: " << line << "\n" << std::flush;
        return kExitFailure;
    }

    // The troubles with a fix of their own say it; the rest say what was being done.
    int failBecause(const sdbus::Error& e, const std::string& doing) {
        const bluez::Failure f = bluez::failureOf(e);
        const std::string fix = bluez::advice(f.trouble);
        if (!fix.empty()) return fail(fix + " (" + f.text + ")");
        return fail(doing + " (" + f.text + ")");
    }

    const PairSettings settings_;
    std::ostream& out_;
    std::ostream& err_;
    std::string adapter_;  // its object path
    // Devices on our adapter by object path, Wii Remotes or not; found_ lists those among them
    // that were announced.
    std::map<std::string, Device> devices_;
    std::vector<std::string> found_;  // the Wii Remotes, in the order they were found
    std::set<std::string> renewed_;   // addresses whose old pairing was removed
    std::string current_;             // the Remote in the middle of a step, if any
    bool pairing_ = false;
    bool discovering_ = false;
    // Once filled, it ends the run at the next pass of loop(), which prints it.
    std::string fatal_;
    Clock::time_point deadline_;
    // Last, so that they go first: they call back into the members above.
    std::unique_ptr<bluez::Client> client_;
    std::unique_ptr<bluez::Agent> agent_;
};

}  // namespace

namespace {

// Checked here because it becomes part of a D-Bus object path.
std::string adapterNameProblem(const std::string& name) {
    // The length is tested first, so that begin() + 3 lies within the name. One to three digits
    // must follow: hci0 and hci12 pass, "hci" and "hci1/x" do not. Allowing nothing but digits
    // keeps a "/" out of the path.
    const bool good =
        name.size() > 3 && name.size() <= 6 && name.starts_with("hci") &&
        std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
    return good ? "" : "'" + name + "' is not an adapter name such as hci0";
}

// The defaults named in the help texts are those of PairSettings; a change to one needs the other
// changed too.
const OptionSpec kPairOptionList[] = {
    {.name = "--pair",
     .kind = OptionKind::kFlag,
     .help = "Find, trust, pair and connect the Wii Remotes through Bluetooth (press their red "
             "SYNC buttons), and exit",
     .does = "pairs the Wii Remotes through Bluetooth",
     .command = true},
    {.name = "--timeout",
     .kind = OptionKind::kWhole,
     .help = "With --pair: give up after SECONDS (default 60)",
     .valueName = "SECONDS",
     .low = 1,
     .high = 3600,
     .needs = "--pair"},
    {.name = "--remotes",
     .kind = OptionKind::kWhole,
     .help = "With --pair: how many Remotes to connect (1..4, default 2)",
     .valueName = "N",
     .low = 1,
     .high = 4,
     .needs = "--pair"},
    {.name = "--adapter",
     .kind = OptionKind::kText,
     .help = "With --pair: the Bluetooth adapter to use (default the first)",
     .valueName = "hciN",
     .check = adapterNameProblem,
     .needs = "--pair"},
};

}  // namespace

// Initialised at compile time, so it is ready for any other static object that reads it before
// main().
constinit const OptionGroup kPairOptions = {"Pairing", kPairOptionList};

PairSettings pairSettings(const CommandLine& line) {
    PairSettings settings;
    // An option that was not given keeps the default from PairSettings.
    settings.timeoutSeconds = line.number("--timeout").value_or(settings.timeoutSeconds);
    settings.remotes = line.number("--remotes").value_or(settings.remotes);
    settings.adapter = line.text("--adapter").value_or("");
    return settings;
}

int pairRemotes(const PairSettings& settings, std::ostream& out, std::ostream& err) {
    return Pairing(settings, out, err).run();
}

std::chrono::steady_clock::time_point pairingWakeUp(
    std::chrono::steady_clock::time_point deadline,
    const std::vector<std::chrono::steady_clock::time_point>& retries) {
    // A retry that came due since the loop last looked wakes it at once.
    std::chrono::steady_clock::time_point wake = deadline;
    // With the deadline at 60 s and retries due at 12 s and 9 s, the result is 9 s; without
    // retries it is the deadline. A time already past is returned as it is.
    for (const std::chrono::steady_clock::time_point& retry : retries) wake = std::min(wake, retry);
    return wake;
}

}  // namespace vantrel
