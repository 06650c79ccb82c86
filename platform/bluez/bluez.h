// A small client of BlueZ, the Linux Bluetooth service, over the system D-Bus.
//
// Serves:      the pairing command and the Bluetooth part of --list-remotes (this folder).
// Gives:       BlueZ's objects and their properties (ObjectManager), method calls with and
//              without waiting, property changes and objects coming and going as they happen,
//              each checked to come from BlueZ itself, and a wait that a signal can cut short.
//              D-Bus errors are sorted by what the user can do about them.
// Limits:      only BlueZ's documented interfaces (Adapter1, Device1, AgentManager1, and the
//              standard ObjectManager and Properties); one thread, driven by wait().
// Depends on:  sdbus-c++ (Debian: libsdbus-c++-dev) over libsystemd's sd-bus, which takes the
//              bus from DBUS_SYSTEM_BUS_ADDRESS when that is set.
#pragma once

#include <sdbus-c++/sdbus-c++.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vantrel::bluez {

inline constexpr char kService[] = "org.bluez";
inline constexpr char kAdapterInterface[] = "org.bluez.Adapter1";
inline constexpr char kDeviceInterface[] = "org.bluez.Device1";
inline constexpr char kAgentManagerInterface[] = "org.bluez.AgentManager1";
inline constexpr char kAgentManagerPath[] = "/org/bluez";

using Clock = std::chrono::steady_clock;
using Properties = std::map<std::string, sdbus::Variant>;
using Interfaces = std::map<std::string, Properties>;
using Objects = std::map<sdbus::ObjectPath, Interfaces>;

// Property readers that take a missing or oddly typed value as absent.
bool hasProperty(const Properties& properties, const std::string& name);
bool boolProperty(const Properties& properties, const std::string& name);
std::string stringProperty(const Properties& properties, const std::string& name);
std::string pathProperty(const Properties& properties, const std::string& name);

// What went wrong, sorted by what the user can do about it.
enum class Trouble {
    kNoBus,           // the system bus cannot be reached
    kServiceMissing,  // nobody owns org.bluez and it cannot be started
    kPermission,      // the bus's policy or BlueZ refused us
    kBlocked,         // rfkill
    kTimeout,
    kOther,
};

struct Failure {
    Trouble trouble = Trouble::kOther;
    std::string name;  // the D-Bus error name
    std::string text;  // its message, or the name when there is none
};

Failure failureOf(const sdbus::Error& error);

// One line for the troubles that end the command, naming the fix; empty for kTimeout and
// kOther, whose wording depends on what was being done.
std::string advice(Trouble trouble);

// The pause of a wait from `now`: until `until`, or until the bus's own next timeout
// (absolute, in microseconds of CLOCK_MONOTONIC; UINT64_MAX for none) when that is sooner.
// Exact, never cut to whole milliseconds, which would wake before what is due; zero for a
// time that has passed.
timespec waitPause(Clock::time_point now, Clock::time_point until, uint64_t busTimeoutUsec);

class Client {
   public:
    using Done = std::function<void(const sdbus::Error* error)>;
    using Added = std::function<void(const std::string& path, const Interfaces& interfaces)>;
    using Removed =
        std::function<void(const std::string& path, const std::vector<std::string>& interfaces)>;
    using Changed =
        std::function<void(const std::string& path, const std::string& interface,
                           const Properties& changed, const std::vector<std::string>& invalidated)>;

    // Connects to the system bus. Throws sdbus::Error.
    Client();
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Subscribes to BlueZ's signals; must come before objects() so that nothing is missed
    // between the two. `gone` is told when BlueZ leaves the bus.
    void watch(Added added, Removed removed, Changed changed, std::function<void()> gone);

    // Everything BlueZ offers now, starting BlueZ if the bus can. Also learns BlueZ's unique
    // bus name, which signals and agent requests are checked against. Throws sdbus::Error.
    Objects objects(std::chrono::milliseconds timeout);
    // BlueZ's unique bus name, once objects() has answered.
    const std::string& serviceOwner() const { return owner_; }

    // Waits for the answer. Throws sdbus::Error.
    template <typename... Args>
    void call(const std::string& path, const char* interface, const char* method,
              std::chrono::milliseconds timeout, const Args&... args) {
        proxy(path).callMethod(method).onInterface(interface).withTimeout(timeout).withArguments(
            args...);
    }
    void set(const std::string& path, const char* interface, const char* property,
             const sdbus::Variant& value, std::chrono::milliseconds timeout);

    // Returns at once; `done` runs from wait() with the error, or nullptr on success.
    template <typename... Args>
    void callLater(const std::string& path, const char* interface, const char* method,
                   std::chrono::milliseconds timeout, Done done, const Args&... args) {
        proxy(path)
            .callMethodAsync(method)
            .onInterface(interface)
            .withTimeout(timeout)
            .withArguments(args...)
            .uponReplyInvoke([done = std::move(done)](const sdbus::Error* error) { done(error); });
    }
    void setLater(const std::string& path, const char* interface, const char* property,
                  const sdbus::Variant& value, std::chrono::milliseconds timeout, Done done);

    // Handles whatever has arrived and returns; with nothing there, waits until something
    // arrives (and handles it), `until` comes, or a signal that `mask` leaves unblocked is
    // delivered. Throws sdbus::Error when the bus is lost.
    void wait(Clock::time_point until, const sigset_t* mask);

    sdbus::IConnection& connection() { return *connection_; }

   private:
    sdbus::IProxy& proxy(const std::string& path);
    bool fromService(const sdbus::Message& message) const;

    std::unique_ptr<sdbus::IConnection> connection_;
    std::map<std::string, std::unique_ptr<sdbus::IProxy>> proxies_;
    std::vector<sdbus::Slot> matches_;
    std::string owner_;
};

}  // namespace vantrel::bluez
