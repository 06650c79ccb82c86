/*
 * Wraps one system bus connection and turns sdbus-c++ results into the header's plain maps and
 * structs. The caller runs watch() first, then objects(), which fills owner_; the handlers for
 * BlueZ's own signals drop messages from any other sender, so they deliver nothing until then.
 * Signals and callLater() answers are handled from wait(), on the caller's thread. When BlueZ
 * leaves the bus, owner_ is cleared and stays empty until objects() is called again.
 */
#include "bluez/bluez.h"

#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "text.h"

namespace vantrel::bluez {
namespace {

constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";
constexpr char kObjectManagerInterface[] = "org.freedesktop.DBus.ObjectManager";

bool contains(const std::string& s, const char* part) {
    return s.find(part) != std::string::npos;
}

}  // namespace

bool hasProperty(const Properties& properties, const std::string& name) {
    return properties.count(name) != 0;
}

bool boolProperty(const Properties& properties, const std::string& name) {
    const auto it = properties.find(name);
    // The type is checked first because Variant::get throws on a mismatch; absent and mistyped
    // both read as false.
    return it != properties.end() && it->second.containsValueOfType<bool>() &&
           it->second.get<bool>();
}

std::string stringProperty(const Properties& properties, const std::string& name) {
    const auto it = properties.find(name);
    if (it == properties.end() || !it->second.containsValueOfType<std::string>()) return {};
    return it->second.get<std::string>();
}

// ObjectPath is a D-Bus type of its own, so a path sent as a plain string reads as empty here.
std::string pathProperty(const Properties& properties, const std::string& name) {
    const auto it = properties.find(name);
    if (it == properties.end() || !it->second.containsValueOfType<sdbus::ObjectPath>()) return {};
    return it->second.get<sdbus::ObjectPath>();
}

Failure failureOf(const sdbus::Error& error) {
    Failure f;
    f.name = error.getName();
    f.text = error.getMessage().empty() ? f.name : error.getMessage();
    const std::string& n = f.name;
    // The tests run in order and the first match wins: an AccessDenied whose text mentions rfkill
    // stays kPermission. An error that matches nothing keeps the default, kOther.
    if (n == "org.freedesktop.DBus.Error.ServiceUnknown" ||
        n == "org.freedesktop.DBus.Error.NameHasNoOwner" ||
        n.starts_with("org.freedesktop.DBus.Error.Spawn") ||
        n.starts_with("org.freedesktop.systemd1."))
        f.trouble = Trouble::kServiceMissing;
    else if (n == "org.freedesktop.DBus.Error.AccessDenied" ||
             n == "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired" ||
             n == "org.bluez.Error.NotAuthorized")
        f.trouble = Trouble::kPermission;
    else if (n == "org.bluez.Error.Blocked" || contains(lowered(f.text), "rfkill"))
        f.trouble = Trouble::kBlocked;
    else if (n == "org.freedesktop.DBus.Error.NoReply" ||
             n == "org.freedesktop.DBus.Error.Timeout" ||
             n == "org.bluez.Error.AuthenticationTimeout")
        f.trouble = Trouble::kTimeout;
    // sd-bus names a failed connection after its errno.
    else if (n == "org.freedesktop.DBus.Error.Disconnected" ||
             n == "org.freedesktop.DBus.Error.NoServer" ||
             n == "org.freedesktop.DBus.Error.FileNotFound" ||
             n.starts_with("System.Error.ECONN") || n == "System.Error.ENOTCONN")
        f.trouble = Trouble::kNoBus;
    return f;
}

std::string advice(Trouble trouble) {
    switch (trouble) {
        case Trouble::kNoBus:
            return "cannot reach the system D-Bus, through which Bluetooth is managed: "
                   "start it with: sudo systemctl start dbus";
        case Trouble::kServiceMissing:
            return "the bluetooth service is not running: "
                   "start it with: sudo systemctl start bluetooth";
        case Trouble::kPermission:
            return "the bluetooth service refused this user: log in as a member of the "
                   "bluetooth group (sudo adduser $USER bluetooth, then log in again) or as a "
                   "user that polkit lets manage Bluetooth";
        case Trouble::kBlocked:
            return "Bluetooth is blocked (rfkill): unblock it with: rfkill unblock bluetooth";
        case Trouble::kTimeout:
        case Trouble::kOther:
            break;
    }
    return {};
}

timespec waitPause(Clock::time_point now, Clock::time_point until, uint64_t busTimeoutUsec) {
    // The steady clock is CLOCK_MONOTONIC, the bus's own; compared in microseconds, so that
    // "none" (UINT64_MAX) cannot overflow.
    const auto untilUsec =
        std::chrono::duration_cast<std::chrono::microseconds>(until.time_since_epoch()).count();
    // Both times count from the same zero, so the bus's can replace the caller's when sooner. A
    // negative `until` would turn huge as unsigned, hence the first test. With now at 10 s, until
    // at 12.5 s and a bus timeout of 11250000, until becomes 11.25 s.
    if (untilUsec > 0 && busTimeoutUsec < static_cast<uint64_t>(untilUsec))
        until = Clock::time_point(
            std::chrono::microseconds(static_cast<std::chrono::microseconds::rep>(busTimeoutUsec)));
    // A moment already past gives zero, since ppoll refuses a negative pause. In the example 1.25
    // s is left, split into 1 second and 250000000 nanoseconds.
    const std::chrono::nanoseconds left = std::max(Clock::duration::zero(), until - now);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    return {static_cast<time_t>(seconds.count()), static_cast<long>((left - seconds).count())};
}

Client::Client() : connection_(sdbus::createSystemBusConnection()) {}

Client::~Client() {
    // Matches and proxies refer to the connection, so they go first.
    matches_.clear();
    proxies_.clear();
}

sdbus::IProxy& Client::proxy(const std::string& path) {
    // A new path gets an empty slot, filled once. If createProxy throws, the slot stays empty and
    // the next call tries again. Slots are not erased before the destructor, so the returned
    // reference holds until then.
    std::unique_ptr<sdbus::IProxy>& p = proxies_[path];
    if (!p) p = sdbus::createProxy(*connection_, kService, path);
    return *p;
}

bool Client::fromService(const sdbus::Message& message) const {
    return !owner_.empty() && message.getSender() == owner_;
}

// The handlers capture `this` and stay subscribed as long as their slots are in matches_. Calling
// this twice would report each signal twice.
void Client::watch(Added added, Removed removed, Changed changed, std::function<void()> gone) {
    // Each message's sender is checked against BlueZ's unique name, so that no other client
    // can pose as BlueZ.
    matches_.push_back(connection_->addMatch(
        "type='signal',path='/',interface='org.freedesktop.DBus.ObjectManager',"
        "member='InterfacesAdded'",
        [this, added = std::move(added)](sdbus::Message& m) {
            if (!fromService(m)) return;
            sdbus::ObjectPath path;
            Interfaces interfaces;
            m >> path >> interfaces;
            added(path, interfaces);
        }));
    matches_.push_back(connection_->addMatch(
        "type='signal',path='/',interface='org.freedesktop.DBus.ObjectManager',"
        "member='InterfacesRemoved'",
        [this, removed = std::move(removed)](sdbus::Message& m) {
            if (!fromService(m)) return;
            sdbus::ObjectPath path;
            std::vector<std::string> interfaces;
            m >> path >> interfaces;
            removed(path, interfaces);
        }));
    matches_.push_back(connection_->addMatch(
        "type='signal',path_namespace='/org/bluez',interface='org.freedesktop.DBus.Properties',"
        "member='PropertiesChanged'",
        [this, changed = std::move(changed)](sdbus::Message& m) {
            if (!fromService(m)) return;
            std::string interface;
            Properties values;
            std::vector<std::string> invalidated;
            m >> interface >> values >> invalidated;
            changed(m.getPath(), interface, values, invalidated);
        }));
    matches_.push_back(connection_->addMatch(
        "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
        "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='org.bluez'",
        [this, gone = std::move(gone)](sdbus::Message& m) {
            std::string name, before, after;
            m >> name >> before >> after;
            // This signal comes from the bus itself, so the old owner is compared instead of the
            // sender. With owner_ ":1.7", a change from ":1.7" counts, whether to nobody or to a
            // new owner; one from ":1.5" does not. The empty test is for BlueZ's arrival, when
            // `before` and owner_ can both be empty.
            if (name != kService || before != owner_ || owner_.empty()) return;
            owner_.clear();
            gone();
        }));
}

Objects Client::objects(std::chrono::milliseconds timeout) {
    Objects objects;
    // This call can start BlueZ, so it goes before GetNameOwner, which fails for a name nobody
    // owns. Each call has the whole timeout, so the two together may take twice as long.
    proxy("/")
        .callMethod("GetManagedObjects")
        .onInterface(kObjectManagerInterface)
        .withTimeout(timeout)
        .storeResultsTo(objects);
    // proxy() is bound to org.bluez, so asking the bus itself needs a proxy of its own.
    auto bus = sdbus::createProxy(*connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    bus->callMethod("GetNameOwner")
        .onInterface("org.freedesktop.DBus")
        .withTimeout(timeout)
        .withArguments(std::string(kService))
        .storeResultsTo(owner_);
    return objects;
}

void Client::set(const std::string& path, const char* interface, const char* property,
                 const sdbus::Variant& value, std::chrono::milliseconds timeout) {
    call(path, kPropertiesInterface, "Set", timeout, std::string(interface), std::string(property),
         value);
}

void Client::setLater(const std::string& path, const char* interface, const char* property,
                      const sdbus::Variant& value, std::chrono::milliseconds timeout, Done done) {
    callLater(path, kPropertiesInterface, "Set", timeout, std::move(done), std::string(interface),
              std::string(property), value);
}

void Client::wait(Clock::time_point until, const sigset_t* mask) {
    // What was there already may be what the caller waits for: it looks again before any wait.
    bool handled = false;
    while (connection_->processPendingRequest()) handled = true;
    if (handled) return;
    // Asked only after the queue is drained, since sd-bus's poll events and timeout depend on what
    // is still pending.
    const sdbus::IConnection::PollData data = connection_->getEventLoopPollData();
    const timespec pause = waitPause(Clock::now(), until, data.timeout_usec);
    pollfd fd{data.fd, data.events, 0};
    // ppoll puts `mask` in place for the wait alone, in one step, so a signal blocked until then
    // interrupts it instead of slipping in just before. EINTR is no failure: the caller regains
    // control and can look at what the signal set.
    if (ppoll(&fd, 1, &pause, mask) < 0 && errno != EINTR)
        throw sdbus::createError(errno, "waiting for the system bus");
    // Runs after a timeout too: expired calls are reported from here, through their `done`.
    while (connection_->processPendingRequest()) {
    }
}

}  // namespace vantrel::bluez
