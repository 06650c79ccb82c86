// The pairing's waits end when something is due, never later and never cut short: a Remote
// waiting to be tried again wakes the loop even when its time came between two looks at the
// clock, the wait's pause is exact, and a wait that has handled an answer lets the loop look
// again before it sleeps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bluez/bluez.h"
#include "bluez/pairing.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(PairingWait, EveryRestingRemoteWakesTheLoop) {
    const Clock::time_point now = Clock::now();
    const Clock::time_point deadline = now + 60s;
    EXPECT_EQ(pairingWakeUp(deadline, {}), deadline);
    EXPECT_EQ(pairingWakeUp(deadline, {now + 2s, now + 1s}), now + 1s);
    // Due 17 us before now: the wait must not run on to the deadline.
    EXPECT_EQ(pairingWakeUp(deadline, {now + 2s, now - 17us}), now - 17us);
    EXPECT_EQ(pairingWakeUp(deadline, {now + 90s}), deadline);
}

TEST(PairingWait, ThePauseIsExact) {
    const Clock::time_point now = Clock::now();
    const uint64_t none = UINT64_MAX;
    const auto nanoseconds = [](const timespec& t) { return t.tv_sec * 1000000000L + t.tv_nsec; };
    EXPECT_EQ(nanoseconds(bluez::waitPause(now, now + 2500us, none)), 2500000);
    EXPECT_EQ(nanoseconds(bluez::waitPause(now, now + 900us, none)), 900000) << "not cut to 0 ms";
    EXPECT_EQ(nanoseconds(bluez::waitPause(now, now + 3s + 1ns, none)), 3000000001);
    EXPECT_EQ(nanoseconds(bluez::waitPause(now, now - 5ms, none)), 0);
    // The bus's own timeout, when it comes first.
    const uint64_t busUsec = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>((now + 700us).time_since_epoch())
            .count());
    const long expected = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              Clock::time_point(std::chrono::microseconds(busUsec)) - now)
                              .count();
    EXPECT_EQ(nanoseconds(bluez::waitPause(now, now + 10s, busUsec)), expected);
    EXPECT_EQ(nanoseconds(bluez::waitPause(now, now + 100us, busUsec)), 100000);
}

// A D-Bus daemon of the test's own, which the program's "system bus" then is.
class PrivateBus {
   public:
    PrivateBus() {
        char dir[] = "/tmp/vantrel-bus-XXXXXX";
        if (mkdtemp(dir) == nullptr) return;
        dir_ = dir;
        int out[2];
        if (pipe(out) != 0) return;
        const std::string address = "--address=unix:dir=" + dir_;
        const char* argv[] = {"dbus-daemon",       "--session",     "--nofork",
                              "--print-address=1", address.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const int spawned = posix_spawnp(&daemon_, "dbus-daemon", &actions, nullptr,
                                         const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        std::string line;
        char c = 0;
        while (spawned == 0 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        if (spawned != 0 || line.empty()) return;
        if (const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) old_ = old;
        setenv("DBUS_SYSTEM_BUS_ADDRESS", line.c_str(), 1);
        ready_ = true;
    }
    ~PrivateBus() {
        if (old_)
            setenv("DBUS_SYSTEM_BUS_ADDRESS", old_->c_str(), 1);
        else
            unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        if (daemon_ > 0) {
            kill(daemon_, SIGTERM);
            waitpid(daemon_, nullptr, 0);
        }
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    bool ready() const { return ready_; }

   private:
    std::string dir_;
    pid_t daemon_ = 0;
    std::optional<std::string> old_;
    bool ready_ = false;
};

// The stall that held --pair to its --timeout: a wait that handled a step's answer (which
// failed it, and freed the way for the next Remote) slept on until the time asked before it.
TEST(PairingWait, AWaitThatHandledAnAnswerReturnsBeforeSleeping) {
    PrivateBus bus;
    ASSERT_TRUE(bus.ready()) << "dbus-daemon did not start (make deps installs it)";
    auto service = sdbus::createSystemBusConnection(bluez::kService);
    auto object = sdbus::createObject(*service, "/org/vantrel/test");
    object->registerMethod("Ping").onInterface("org.vantrel.Test").implementedAs([] {});
    object->finishRegistration();
    service->enterEventLoopAsync();

    bluez::Client client;
    // Settled: the bus's greeting handled, so that the answer below is all that comes.
    client.call("/org/vantrel/test", "org.vantrel.Test", "Ping", std::chrono::seconds(60));
    while (client.connection().processPendingRequest()) {
    }
    bool answered = false;
    client.callLater("/org/vantrel/test", "org.vantrel.Test", "Ping", std::chrono::seconds(60),
                     [&answered](const sdbus::Error* error) { answered = error == nullptr; });
    pollfd arrived{client.connection().getEventLoopPollData().fd, POLLIN, 0};
    ASSERT_EQ(poll(&arrived, 1, 60000), 1) << "no answer came";

    const Clock::time_point until = Clock::now() + 60s;
    client.wait(until, nullptr);
    EXPECT_TRUE(answered);
    EXPECT_LT(Clock::now(), until) << "the wait slept on after it had handled the answer";
    service->leaveEventLoop();
}

}  // namespace
}  // namespace vantrel
