// The pairing's waits end when something is due, never later and never cut short: a Remote
// waiting to be tried again wakes the loop even when its time came between two looks at the
// clock, and the wait's pause is exact.
#include <gtest/gtest.h>

#include <chrono>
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

}  // namespace
}  // namespace vantrel
