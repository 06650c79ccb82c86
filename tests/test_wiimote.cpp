// Real-Remote input without Remotes: a fake backend feeds driver events through
// WiimoteSource and the samples are checked.
#include <SDL_keycode.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/controllers.h"
#include "host/recorder.h"
#include "input/remote_listing.h"
#include "input/script.h"
#include "input/wiimote.h"
#include "input/wiimote_row.h"
#include "input/window_input.h"
#include "program_end.h"

namespace vantrel {

// Readable failures: what a script could say of each connected Remote.
void PrintTo(const Sample& s, std::ostream* os) {
    for (int c = 0; c < kRemotes; c++) {
        const RemoteState& r = s.remotes[c];
        if (!r.connected) continue;
        *os << "[" << c << ": buttons " << r.buttons << " accel " << int(r.accel.x) << ","
            << int(r.accel.y) << "," << int(r.accel.z) << " dots";
        for (const ir_dot_t& d : r.dots) *os << " " << s32(d.x) << "," << s32(d.y);
        *os << "] ";
    }
    *os << "pad " << s.padButtons;
}

namespace {

// What the test controls of one Remote.
struct FakeRemote {
    std::deque<RemoteEvent> pending;  // delivered at the next read
    bool open = false;
    bool closedQuietly = false;  // the system closed the device without a word
    int channelShown = -1;
    std::string ledError;
    int ledFailures = -1;  // how many LED settings fail with `ledError` (-1: all)
    int ledTries = 0;
    OpenError refuse = OpenError::kNone;
    int refusals = 0;                      // how many opens fail with `refuse` (-1: all)
    std::string announced = "Wii Remote";  // what it is, as the system says when it appears
    std::string kind;                      // ... and once opened (empty: nothing more)
    int opens = 0;
    // An open that takes this long, unless the test lets it finish sooner.
    std::chrono::milliseconds openTime{0};
    bool openUnderWay = false;
    std::string openedBy;  // the name of the thread that opened it
};

// Opens run on the source's own thread, so everything in the world is reached under `lock`,
// except between frames when no open is under way.
struct World {
    std::mutex lock;
    std::condition_variable released;
    bool slowOpensMayFinish = false;
    std::map<std::string, FakeRemote> remotes;
    std::vector<std::string> arriving;

    FakeRemote& plug(const std::string& path) {
        std::lock_guard hold(lock);
        arriving.push_back(path);
        return remotes[path];
    }
    void send(const std::string& path, const RemoteEvent& e) {
        std::lock_guard hold(lock);
        remotes[path].pending.push_back(e);
    }
    void closeQuietly(const std::string& path) {
        std::lock_guard hold(lock);
        remotes[path].closedQuietly = true;
    }
    FakeRemote now(const std::string& path) {
        std::lock_guard hold(lock);
        return remotes[path];
    }
    void letSlowOpensFinish() {
        {
            std::lock_guard hold(lock);
            slowOpensMayFinish = true;
        }
        released.notify_all();
    }
};

class FakeDevice : public RemoteDevice {
   public:
    FakeDevice(World& world, std::string path) : world_(world), path_(std::move(path)) {}
    ~FakeDevice() override {
        std::lock_guard hold(world_.lock);
        world_.remotes[path_].open = false;
    }
    void readEvents(std::vector<RemoteEvent>* events) override {
        std::lock_guard hold(world_.lock);
        FakeRemote& r = world_.remotes[path_];
        while (!r.pending.empty()) {
            events->push_back(r.pending.front());
            r.pending.pop_front();
        }
    }
    bool isOpen() const override {
        std::lock_guard hold(world_.lock);
        return !world_.remotes[path_].closedQuietly;
    }
    std::string showChannel(int channel) override {
        std::lock_guard hold(world_.lock);
        FakeRemote& r = world_.remotes[path_];
        r.ledTries++;
        if (!r.ledError.empty() && r.ledFailures != 0) {
            if (r.ledFailures > 0) r.ledFailures--;
            return r.ledError;
        }
        r.channelShown = channel;
        return {};
    }

   private:
    World& world_;
    std::string path_;
};

class FakeBackend : public WiimoteBackend {
   public:
    explicit FakeBackend(World& world) : world_(world) {}
    std::vector<RemoteInfo> list() override {
        std::lock_guard hold(world_.lock);
        std::vector<RemoteInfo> out;
        for (const auto& [path, remote] : world_.remotes) out.push_back({path, "Wii Remote"});
        return out;
    }
    std::vector<RemoteInfo> arrivals() override {
        std::lock_guard hold(world_.lock);
        std::vector<RemoteInfo> out;
        for (const std::string& path : world_.arriving)
            out.push_back({path, world_.remotes[path].announced});
        world_.arriving.clear();
        return out;
    }
    OpenResult open(const RemoteInfo& remote) const override {
        std::unique_lock hold(world_.lock);
        FakeRemote& r = world_.remotes[remote.path];
        r.opens++;
        char thread[16] = {};
        pthread_getname_np(pthread_self(), thread, sizeof thread);
        r.openedBy = thread;
        if (r.openTime.count() > 0) {
            r.openUnderWay = true;
            world_.released.wait_for(hold, r.openTime,
                                     [this] { return world_.slowOpensMayFinish; });
            r.openUnderWay = false;
        }
        OpenResult result;
        if (r.refuse != OpenError::kNone && r.refusals != 0) {
            if (r.refusals > 0) r.refusals--;
            result.error = r.refuse;
            result.detail = r.refuse == OpenError::kPermissionDenied ? "Permission denied"
                            : r.refuse == OpenError::kTryAgain       ? "Input/output error"
                                                                     : "No such device";
            return result;
        }
        r.open = true;
        r.closedQuietly = false;
        result.device = std::make_unique<FakeDevice>(world_, remote.path);
        result.name = r.kind;
        return result;
    }

   private:
    World& world_;
};

struct Rig {
    World world;
    std::ostringstream messages;
    WiimoteSource source{std::make_unique<FakeBackend>(world), messages};

    // Each frame here first lets the opens under way finish, so that a Remote plugged in
    // joins in the frame that follows, as it would on a machine with time to spare.
    Sample frame() {
        EXPECT_TRUE(source.awaitOpens(std::chrono::seconds(10)));
        std::optional<Sample> s = source.next();
        EXPECT_TRUE(s.has_value());
        return s.value_or(Sample{});
    }
    int countOf(const std::string& text) const {
        const std::string all = messages.str();
        int n = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) n++;
        return n;
    }
};

constexpr int kOneG = 104;  // library counts

struct Attitude {
    int x, y, z;
};

IrSlot slot(int x, int y) {
    return {true, x, y};
}
RemoteEvent dotsAt(std::initializer_list<IrSlot> given) {
    IrSlot slots[4] = {
        {false, 1023, 1023}, {false, 1023, 1023}, {false, 1023, 1023}, {false, 1023, 1023}};
    int i = 0;
    for (const IrSlot& s : given) slots[i++] = s;
    return irEvent(slots);
}
// A slot the driver reports at the column that, seen from behind the Remote, is `viewX`.
IrSlot seen(int viewX, int viewY) {
    return slot(1023 - viewX, viewY);
}

// ---------------------------------------------------------------------------------------------

TEST(WiimoteButtons, PressesAndReleasesFrameByFrame) {
    using K = RemoteKey;
    using S = KeyState;
    struct Case {
        const char* name;
        std::vector<std::vector<RemoteEvent>> frames;
        std::vector<u32> expected;
    };
    const Case cases[] = {
        {"held over frames, then released",
         {{keyEvent(K::kA, S::kPressed)}, {}, {keyEvent(K::kA, S::kReleased)}, {}},
         {WPAD_BUTTON_A, WPAD_BUTTON_A, 0, 0}},
        {"press and release in one frame still shows the press",
         {{keyEvent(K::kB, S::kPressed), keyEvent(K::kB, S::kReleased)}, {}},
         {WPAD_BUTTON_B, 0}},
        {"two quick presses in one frame, the second still held",
         {{keyEvent(K::kA, S::kPressed), keyEvent(K::kA, S::kReleased),
           keyEvent(K::kA, S::kPressed)},
          {}},
         {WPAD_BUTTON_A, WPAD_BUTTON_A}},
        {"auto-repeat counts as held",
         {{keyEvent(K::kHome, S::kAutoRepeat)}, {keyEvent(K::kHome, S::kReleased)}},
         {WPAD_BUTTON_HOME, 0}},
        {"each button its own bit",
         {{keyEvent(K::kPlus, S::kPressed), keyEvent(K::kMinus, S::kPressed)},
          {keyEvent(K::kPlus, S::kReleased)}},
         {WPAD_BUTTON_PLUS | WPAD_BUTTON_MINUS, WPAD_BUTTON_MINUS}},
        {"1 and 2 are buttons too",
         {{keyEvent(K::kOne, S::kPressed), keyEvent(K::kTwo, S::kPressed)},
          {keyEvent(K::kOne, S::kReleased)}},
         {WPAD_BUTTON_1 | WPAD_BUTTON_2, WPAD_BUTTON_2}},
        {"the other keys are ignored",
         {{keyEvent(K::kOther, S::kPressed)}, {keyEvent(K::kOther, S::kReleased)}},
         {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.world.plug("/r0");
        rig.source.startup();
        for (size_t f = 0; f < c.frames.size(); f++) {
            for (const RemoteEvent& e : c.frames[f]) rig.world.send("/r0", e);
            const Sample s = rig.frame();
            EXPECT_TRUE(s.remotes[0].connected);
            EXPECT_EQ(s.remotes[0].buttons, c.expected[f]) << "frame " << f;
        }
    }
}

// A press that comes and goes between two scans is still one press for the program.
TEST(WiimoteButtons, QuickPressIsOneEdgeThroughTheControllers) {
    Rig rig;
    rig.world.plug("/r0");
    Controllers controllers;
    controllers.attach(&rig.source, nullptr);
    controllers.startup();
    rig.world.send("/r0", keyEvent(RemoteKey::kA, KeyState::kPressed));
    rig.world.send("/r0", keyEvent(RemoteKey::kA, KeyState::kReleased));
    controllers.samplePadAndRemotes();
    controllers.showRemotes();
    EXPECT_EQ(controllers.remoteDown(0), WPAD_BUTTON_A);
    controllers.samplePadAndRemotes();
    controllers.showRemotes();
    EXPECT_EQ(controllers.remoteDown(0), 0u);
}

TEST(WiimoteReadings, AccelerometerBytesAndCameraSlots) {
    struct Case {
        const char* name;
        std::vector<RemoteEvent> events;
        vec3b_t accel;
        std::vector<std::pair<u32, u32>> dots;  // all four slots' x, y
    };
    const std::pair<u32, u32> empty{0, 0};
    const Case cases[] = {
        {"before any reading: a Remote at rest", {}, kAccelAtRest, {empty, empty, empty, empty}},
        {"face up: the console's bytes",
         {accelEvent(0, 0, kOneG)},
         {128, 128, 154},
         {empty, empty, empty, empty}},
        {"the top 8 bits of the 10-bit reading, rounded down",
         {accelEvent(-1, 3, 4 + kOneG)},
         {127, 128, 155},
         {empty, empty, empty, empty}},
        {"clamped to 1..255, never all zero",
         {accelEvent(-512, 600, -700)},
         {1, 255, 1},
         {empty, empty, empty, empty}},
        {"valid and invalid slots",
         {accelEvent(0, 0, kOneG),
          dotsAt({slot(100, 200), {false, 1023, 1023}, slot(1023, 767), slot(0, 0)})},
         {128, 128, 154},
         {{923, 200}, empty, {0, 767}, empty}},
        // Seen from behind the Remote, a light moving right moves towards larger x.
        {"mirrored columns: the driver's right is our left",
         {accelEvent(0, 0, kOneG), dotsAt({seen(300, 400), seen(301, 400)})},
         {128, 128, 154},
         {{300, 400}, {301, 400}, empty, empty}},
        {"a valid slot that lands on (0, 0) reads as empty",
         {accelEvent(0, 0, kOneG), dotsAt({slot(1023, 0)})},
         {128, 128, 154},
         {empty, empty, empty, empty}},
        {"the latest report of the frame counts",
         {accelEvent(0, 0, kOneG), dotsAt({slot(10, 10)}), accelEvent(0, -8, kOneG + 8),
          dotsAt({slot(20, 20), slot(30, 30)})},
         {128, 126, 156},
         {{1003, 20}, {993, 30}, empty, empty}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.world.plug("/r0");
        rig.source.startup();
        for (const RemoteEvent& e : c.events) rig.world.send("/r0", e);
        const RemoteState r = rig.frame().remotes[0];
        ASSERT_TRUE(r.connected);
        EXPECT_EQ(r.accel.x, c.accel.x);
        EXPECT_EQ(r.accel.y, c.accel.y);
        EXPECT_EQ(r.accel.z, c.accel.z);
        for (size_t i = 0; i < 4; i++) {
            EXPECT_EQ(r.dots[i].x, c.dots[i].first) << "slot " << i;
            EXPECT_EQ(r.dots[i].y, c.dots[i].second) << "slot " << i;
        }
    }
}

bool isEmpty(const ir_dot_t& d) {
    return d.x == 0 && d.y == 0 && d.visible == 0 && d.rx == 0 && d.ry == 0;
}

// Opened again within one connection (every start after the first), a Remote reports its
// unlit slots as (0, 0) until they first light: empty, not a light in a corner, at any roll.
TEST(WiimoteReadings, AReopenedRemotesUnlitSlotsStayEmpty) {
    const Attitude attitudes[] = {{0, 0, kOneG}, {kOneG, 0, 0}, {0, 0, -kOneG}, {52, 0, 90}};
    for (const Attitude& at : attitudes) {
        SCOPED_TRACE(testing::Message() << "attitude " << at.x << "," << at.y << "," << at.z);
        Rig rig;
        rig.world.plug("/cam");
        rig.world.send("/cam", accelEvent(at.x, at.y, at.z));
        rig.world.send("/cam", dotsAt({slot(0, 0), slot(0, 0), slot(0, 0), slot(0, 0)}));
        RemoteState r = rig.source.startup().remotes[0];
        ASSERT_TRUE(r.connected);
        for (int i = 0; i < 4; i++) EXPECT_TRUE(isEmpty(r.dots[i])) << "slot " << i;

        // The pen lights slot 2; the others have still not changed.
        rig.world.send("/cam", dotsAt({slot(0, 0), slot(0, 0), seen(512, 384), slot(0, 0)}));
        r = rig.frame().remotes[0];
        EXPECT_EQ(r.dots[2].x, 512u);
        EXPECT_EQ(r.dots[2].y, 384u);
        for (int i : {0, 1, 3}) EXPECT_TRUE(isEmpty(r.dots[i])) << "slot " << i;
    }
}

// Worked numbers: the Remote turned clockwise (seen from behind) by a, the camera sees the
// world turned the other way; the correction turns dots clockwise on the picture about
// (512, 384).
TEST(WiimoteRoll, CorrectsTheCameraByTheMeasuredRoll) {
    struct Case {
        const char* name;
        int ax, az;        // accelerometer x, z
        int viewX, viewY;  // the light as the camera sees it, seen from behind
        s32 x, y;          // after the correction
    };
    const Case cases[] = {
        {"level: unchanged", 0, kOneG, 612, 484, 612, 484},
        {"90°: right of the centre is below it", kOneG, 0, 612, 384, 512, 484},
        {"90°: a point above the centre", kOneG, 0, 512, 284, 612, 384},
        {"180°: through the centre", 0, -kOneG, 612, 484, 412, 284},
        {"-90°: right of the centre is above it", -kOneG, 0, 612, 384, 512, 284},
        {"90° near a corner: below 0 as a two's-complement pattern", kOneG, 0, 10, 10, 886, -118},
        {"30°", 52, 90, 912, 384, 858, 584},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.world.plug("/r0");
        rig.world.send("/r0", accelEvent(c.ax, 0, c.az));
        rig.world.send("/r0", dotsAt({seen(c.viewX, c.viewY)}));
        const RemoteState r = rig.source.startup().remotes[0];
        EXPECT_EQ(r.dots[0].x, static_cast<u32>(c.x));
        EXPECT_EQ(r.dots[0].y, static_cast<u32>(c.y));
        EXPECT_EQ(r.dots[0].rx, c.viewX);
        EXPECT_EQ(r.dots[0].ry, c.viewY);
    }
}

// Deterministic noise in -2..2.
class Noise {
   public:
    int next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((state_ >> 33) % 5) - 2;
    }

   private:
    unsigned long long state_ = 12345;
};

// Holds the Remote still at `at`, with noise from `noise(frame, axis)`, and returns the
// corrected position of a light near the picture's corner in every frame.
template <typename NoiseFn>
std::vector<std::pair<s32, s32>> cornerDotAtRest(Attitude at, int frames, NoiseFn noise) {
    Rig rig;
    rig.world.plug("/r0");
    rig.world.send("/r0", dotsAt({seen(1020, 765)}));
    rig.source.startup();
    std::vector<std::pair<s32, s32>> track;
    for (int f = 0; f < frames; f++) {
        rig.world.send("/r0",
                       accelEvent(at.x + noise(f, 0), at.y + noise(f, 1), at.z + noise(f, 2)));
        const ir_dot_t d = rig.frame().remotes[0].dots[0];
        track.push_back({static_cast<s32>(d.x), static_cast<s32>(d.y)});
    }
    return track;
}

int spread(const std::vector<std::pair<s32, s32>>& track, size_t from, bool ofY) {
    s32 low = INT32_MAX, high = INT32_MIN;
    for (size_t i = from; i < track.size(); i++) {
        const s32 v = ofY ? track[i].second : track[i].first;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    return high - low;
}

TEST(WiimoteRoll, NoiseOfTwoCountsLeavesCornerDotsStill) {
    Noise random;
    const auto randomNoise = [&random](int, int) { return random.next(); };
    // The worst that ±2 can do to the angle: long runs at opposite extremes, crosswise.
    const auto squareWave = [](int frame, int axis) {
        const int sign = (frame / 40) % 2 ? 1 : -1;
        return axis == 0 ? 2 * sign : axis == 2 ? -2 * sign : 0;
    };
    // The last points straight up: its roll cannot be told, and the dots keep the roll they had.
    const Attitude attitudes[] = {
        {0, 0, kOneG}, {52, 0, 90}, {kOneG, 0, 0}, {-60, 40, -60}, {0, kOneG, 0}};
    constexpr size_t kSettled = 25;  // frames after connecting: under half a second
    for (const Attitude& at : attitudes) {
        SCOPED_TRACE(testing::Message() << "attitude " << at.x << "," << at.y << "," << at.z);
        const auto noisy = cornerDotAtRest(at, 1500, randomNoise);
        EXPECT_LE(spread(noisy, kSettled, false), 1);
        EXPECT_LE(spread(noisy, kSettled, true), 1);
        const auto worst = cornerDotAtRest(at, 600, squareWave);
        EXPECT_LE(spread(worst, kSettled, false), 1);
        EXPECT_LE(spread(worst, kSettled, true), 1);
        // Still, but still corrected: within the noise's reach of the exact rotation.
        const double a = std::atan2(at.x, at.z);
        const double dx = 1020 - 512.0, dy = 765 - 384.0;
        const double wantX = 512 + dx * std::cos(a) - dy * std::sin(a);
        const double wantY = 384 + dx * std::sin(a) + dy * std::cos(a);
        const double reach = at.x == 0 && at.z == 0 ? 1 : 640 * 2.9 / std::hypot(at.x, at.z) + 1;
        EXPECT_NEAR(noisy.back().first, wantX, reach);
        EXPECT_NEAR(noisy.back().second, wantY, reach);
    }
}

TEST(WiimoteRoll, FollowsARealTurnWithinAFractionOfASecond) {
    struct Case {
        const char* name;
        Attitude to;
        s32 x, y;  // where the light right of the centre ends up
    };
    const Case cases[] = {
        {"a quarter turn", {kOneG, 0, 0}, 512, 484},
        {"upside down, through a roll that cannot be told", {0, 0, -kOneG}, 412, 384},
        {"a small nudge of 10°", {18, 0, 102}, 610, 401},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.world.plug("/r0");
        rig.world.send("/r0", dotsAt({seen(612, 384)}));
        rig.source.startup();
        for (int f = 0; f < 60; f++) {
            rig.world.send("/r0", accelEvent(0, 0, kOneG));
            rig.frame();
        }
        for (int f = 0; f < 100; f++) {
            rig.world.send("/r0", accelEvent(c.to.x, c.to.y, c.to.z));
            const ir_dot_t d = rig.frame().remotes[0].dots[0];
            if (f < 25) continue;  // 25 frames: 0.42 s at 60 Hz
            EXPECT_NEAR(static_cast<s32>(d.x), c.x, 1) << "frame " << f;
            EXPECT_NEAR(static_cast<s32>(d.y), c.y, 1) << "frame " << f;
        }
    }
}

// ---------------------------------------------------------------------------------------------

TEST(WiimoteChannels, FoundInOrderFreedAndReused) {
    Rig rig;
    rig.world.plug("/a");
    rig.world.plug("/b");
    Sample s = rig.source.startup();
    EXPECT_TRUE(s.remotes[0].connected);
    EXPECT_TRUE(s.remotes[1].connected);
    EXPECT_FALSE(s.remotes[2].connected);
    EXPECT_EQ(rig.world.remotes["/a"].channelShown, 0);
    EXPECT_EQ(rig.world.remotes["/b"].channelShown, 1);

    // Tell the Remotes apart by what they hold.
    rig.world.send("/b", keyEvent(RemoteKey::kB, KeyState::kPressed));
    rig.world.send("/a", goneEvent("switched off"));
    s = rig.frame();
    EXPECT_FALSE(s.remotes[0].connected);
    EXPECT_EQ(s.remotes[1].buttons, WPAD_BUTTON_B);
    EXPECT_FALSE(rig.world.remotes["/a"].open) << "a Remote that went away is closed";
    EXPECT_EQ(rig.countOf("Wiimote #1 went away (/a: switched off)"), 1);

    // The next one found takes the lowest free channel; the one after it the next.
    rig.world.plug("/c");
    s = rig.frame();
    EXPECT_TRUE(s.remotes[0].connected);
    EXPECT_EQ(rig.world.remotes["/c"].channelShown, 0);
    EXPECT_EQ(s.remotes[1].buttons, WPAD_BUTTON_B);
    rig.world.plug("/d");
    rig.frame();
    EXPECT_EQ(rig.world.remotes["/d"].channelShown, 2);

    // Going away and arriving in the same frame: the newcomer takes the channel just freed.
    rig.world.send("/b", goneEvent(""));
    rig.world.plug("/e");
    s = rig.frame();
    EXPECT_TRUE(s.remotes[1].connected);
    EXPECT_EQ(s.remotes[1].buttons, 0u) << "nothing held over from the Remote before";
    EXPECT_EQ(rig.world.remotes["/e"].channelShown, 1);

    // The same Remote reported again while connected is not opened twice.
    rig.world.plug("/e");
    rig.frame();
    EXPECT_EQ(rig.world.remotes["/e"].opens, 1);

    // A fifth waits for a free channel.
    rig.world.plug("/f");
    rig.frame();
    EXPECT_EQ(rig.world.remotes["/f"].channelShown, 3);
    rig.world.plug("/g");
    rig.frame();
    EXPECT_EQ(rig.world.remotes["/g"].opens, 0);
    rig.world.send("/d", goneEvent(""));
    rig.frame();
    EXPECT_EQ(rig.world.remotes["/g"].channelShown, 2);
    EXPECT_EQ(rig.countOf("Wiimote #3 connected: /g"), 1);
}

// One real Remote is enough: in a window it is the camera, and the keyboard is Remote #1
// until a second real Remote takes that channel; without a window it keeps channel 0.
TEST(WiimoteChannels, OneRemoteInAWindowIsTheCameraBesideTheKeyboard) {
    World world;
    world.plug("/cam");
    world.send("/cam", dotsAt({seen(600, 300)}));
    std::ostringstream messages;
    WindowInputState keys;
    const CommandLine noOptions;
    InputChoice choice = chooseRealRemotes(std::make_unique<FakeBackend>(world),
                                           {noOptions, &keys, messages, false, nullptr});
    ASSERT_EQ(choice.readiness, InputChoice::Readiness::kReady);
    EXPECT_NE(choice.note.find("the keyboard plays Wiimote #1"), std::string::npos) << choice.note;
    EXPECT_EQ(world.remotes["/cam"].channelShown, 1) << "its LED shows Wiimote #2";

    Controllers controllers;
    controllers.attach(choice.source.get(), nullptr);
    controllers.startup();
    const auto frame = [&controllers] {
        controllers.samplePadAndRemotes();
        controllers.showRemotes();
    };
    keys.keysHeld = {SDLK_a};
    frame();
    EXPECT_EQ(controllers.remoteDown(0), WPAD_BUTTON_A);
    WPADData camera;
    ASSERT_EQ(controllers.read(1, &camera), 0);
    EXPECT_EQ(camera.ir.dot[0].x, 600u);
    EXPECT_EQ(camera.ir.dot[0].y, 300u);

    // A second real Remote connects: it takes channel 0, and its buttons count, not the keys.
    keys.keysHeld.clear();
    world.plug("/hand");
    // It joins once opened, which happens beside the frames.
    for (int f = 0; f < 5000 && world.now("/hand").channelShown != 0; f++) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(world.now("/hand").channelShown, 0);
    world.send("/hand", keyEvent(RemoteKey::kB, KeyState::kPressed));
    keys.keysHeld = {SDLK_a};
    frame();
    EXPECT_EQ(controllers.remoteDown(0), WPAD_BUTTON_B);

    // Without a window the one Remote keeps channel 0, and nothing else plays.
    World alone;
    alone.plug("/only");
    choice = chooseRealRemotes(std::make_unique<FakeBackend>(alone),
                               {noOptions, nullptr, messages, false, nullptr});
    ASSERT_EQ(choice.readiness, InputChoice::Readiness::kReady);
    EXPECT_EQ(alone.remotes["/only"].channelShown, 0);
    EXPECT_FALSE(choice.source->startup().remotes[1].connected);

    World none;
    choice = chooseRealRemotes(std::make_unique<FakeBackend>(none),
                               {noOptions, &keys, messages, false, nullptr});
    EXPECT_EQ(choice.readiness, InputChoice::Readiness::kWaiting);
}

TEST(WiimoteChannels, DisconnectInTheMiddleOfAStroke) {
    Rig rig;
    rig.world.plug("/cam");
    rig.world.send("/cam", accelEvent(0, 0, kOneG));
    rig.source.startup();
    for (int f = 0; f < 5; f++) {
        rig.world.send("/cam", dotsAt({seen(300 + 10 * f, 400)}));
        if (f == 2) rig.world.send("/cam", keyEvent(RemoteKey::kA, KeyState::kPressed));
        const RemoteState r = rig.frame().remotes[0];
        EXPECT_EQ(r.dots[0].x, static_cast<u32>(300 + 10 * f));
    }
    rig.world.send("/cam", dotsAt({seen(350, 400)}));
    rig.world.send("/cam", goneEvent("No such device"));
    for (int f = 0; f < 3; f++) {
        const Sample s = rig.frame();
        EXPECT_EQ(s.remotes[0], RemoteState{});
        WPADData record;
        std::memset(&record, 0xa5, sizeof record);
        fillRecord(s.remotes[0], 0, &record);
        const unsigned char zero[sizeof record] = {};
        EXPECT_EQ(std::memcmp(&record, zero, sizeof record), 0) << "an all-zero record";
    }

    // Back again: a Remote that reconnects is a new device, and works from the start.
    rig.world.plug("/cam-again");
    rig.world.send("/cam-again", accelEvent(0, 0, kOneG));
    rig.world.send("/cam-again", dotsAt({seen(360, 400)}));
    const RemoteState r = rig.frame().remotes[0];
    EXPECT_TRUE(r.connected);
    EXPECT_EQ(r.buttons, 0u);
    EXPECT_EQ(r.dots[0].x, 360u);
    EXPECT_EQ(rig.world.remotes["/cam-again"].channelShown, 0);
}

TEST(WiimoteFaults, DevicesThatCannotBeOpened) {
    Rig rig;
    FakeRemote& locked = rig.world.plug("/locked");
    locked.refuse = OpenError::kPermissionDenied;
    locked.refusals = -1;
    FakeRemote& broken = rig.world.plug("/broken");
    broken.refuse = OpenError::kOther;
    broken.refusals = -1;
    rig.world.plug("/fine").ledError = "Permission denied";
    FakeRemote& slow = rig.world.plug("/slow");  // still setting up its camera
    slow.refuse = OpenError::kGone;
    slow.refusals = 2;
    FakeRemote& balance = rig.world.plug("/balance-board");
    balance.refuse = OpenError::kGone;
    balance.refusals = -1;

    EXPECT_EQ(rig.source.probe(), 1);
    Sample s = rig.source.startup();
    EXPECT_TRUE(s.remotes[0].connected) << "the Remote that can be opened";
    EXPECT_FALSE(s.remotes[1].connected);
    EXPECT_EQ(rig.countOf("/locked"), 0) << "udev may not have applied the rule yet";
    EXPECT_EQ(rig.countOf("cannot open the Wii Remote at /broken"), 1);
    for (int f = 0; f < 150; f++) s = rig.frame();
    EXPECT_EQ(rig.countOf("cannot open the Wii Remote at /locked: Permission denied. Install "
                          "Vantrel's package, or copy its udev rule 70-vantrel-wiimote.rules "
                          "into /etc/udev/rules.d"),
              1)
        << "said after two seconds";
    const int lockedTries = rig.world.remotes["/locked"].opens;
    EXPECT_GT(lockedTries, 2) << "tried again meanwhile";

    // Shown up again (reconnected), the locked one is tried again but not reported again.
    rig.world.plug("/locked");
    for (int f = 0; f < 200; f++) s = rig.frame();
    EXPECT_GT(rig.world.remotes["/locked"].opens, lockedTries);
    EXPECT_EQ(rig.countOf("/locked"), 1);
    EXPECT_EQ(rig.countOf("/broken"), 1);
    EXPECT_EQ(rig.countOf("cannot light the player LEDs of /fine"), 1);
    // The one that was not ready is taken once it is.
    EXPECT_TRUE(s.remotes[1].connected);
    EXPECT_EQ(rig.world.remotes["/slow"].channelShown, 1);
    // One that never offers a camera is given up, with a word.
    EXPECT_EQ(rig.countOf("ignoring the device at /balance-board"), 1);
    const int tries = rig.world.remotes["/balance-board"].opens;
    for (int f = 0; f < 100; f++) rig.frame();
    EXPECT_EQ(rig.world.remotes["/balance-board"].opens, tries);
    EXPECT_FALSE(rig.frame().remotes[2].connected);
}

// Right after a Remote appears its devices belong to root, until udev has applied the rule;
// and what it is can read "pending" until it has told the driver.
TEST(WiimoteOpening, DevicesOpenedUpAMomentAfterTheyAppearAreTaken) {
    Rig rig;
    FakeRemote& late = rig.world.plug("/late");
    late.refuse = OpenError::kPermissionDenied;
    late.refusals = 3;
    late.announced = "Wii Remote (pending)";
    late.kind = "Wii Remote Plus";
    EXPECT_EQ(rig.source.probe(), 0);
    Sample s;
    for (int f = 0; f < 100; f++) s = rig.frame();
    EXPECT_TRUE(s.remotes[0].connected);
    EXPECT_EQ(late.opens, 4);
    EXPECT_EQ(rig.countOf("cannot open"), 0);
    EXPECT_EQ(rig.countOf("Wiimote #1 connected: /late (Wii Remote Plus)"), 1);
}

// Newer libraries report a removal by closing the device quietly, with an event type this
// program does not know.
TEST(WiimoteChannels, ARemovalSeenOnlyAsAClosedDeviceFreesTheChannel) {
    Rig rig;
    rig.world.plug("/a");
    rig.world.plug("/b");
    rig.source.startup();
    rig.world.send("/a", keyEvent(RemoteKey::kA, KeyState::kPressed));
    rig.world.closeQuietly("/a");
    Sample s = rig.frame();
    EXPECT_FALSE(s.remotes[0].connected);
    EXPECT_TRUE(s.remotes[1].connected);
    EXPECT_FALSE(rig.world.remotes["/a"].open) << "closed on our side too";
    EXPECT_EQ(rig.countOf("Wiimote #1 went away (/a: its device was closed)"), 1);

    rig.world.plug("/a");
    s = rig.frame();
    EXPECT_TRUE(s.remotes[0].connected) << "back, on the channel it left";
    EXPECT_EQ(s.remotes[0].buttons, 0u);
    EXPECT_EQ(rig.world.remotes["/a"].opens, 2);
}

// The udev rule makes the LED files writable a moment after the Remote appears.
TEST(WiimoteChannels, LedsThatCannotBeLitAtFirstAreTriedAgain) {
    struct Case {
        const char* name;
        int failures;
        bool lit;
    };
    const Case cases[] = {{"writable a moment later", 20, true}, {"never writable", -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.world.plug("/first");
        FakeRemote& r = rig.world.plug("/second");
        r.ledError = "Permission denied";
        r.ledFailures = c.failures;
        rig.source.startup();
        for (int f = 0; f < 10; f++) rig.frame();
        EXPECT_EQ(rig.countOf("cannot light"), 0) << "not said while still trying";
        for (int f = 0; f < 300; f++) rig.frame();
        EXPECT_EQ(r.channelShown, c.lit ? 1 : -1);
        EXPECT_EQ(rig.countOf("cannot light the player LEDs of /second: Permission denied"),
                  c.lit ? 0 : 1);
        const int tries = r.ledTries;
        for (int f = 0; f < 100; f++) rig.frame();
        EXPECT_EQ(r.ledTries, tries) << "given up, or done";
        EXPECT_EQ(rig.world.remotes["/first"].ledTries, 1);
    }
}

TEST(WiimoteOpening, WhatAnErrnoMeansForTryingAgain) {
    const std::pair<int, OpenError> cases[] = {
        {EACCES, OpenError::kPermissionDenied},
        {EPERM, OpenError::kPermissionDenied},
        {ENODEV, OpenError::kGone},
        {ENOENT, OpenError::kGone},
        {ENXIO, OpenError::kGone},
        {EIO, OpenError::kTryAgain},
        {EINTR, OpenError::kTryAgain},
        {ETIMEDOUT, OpenError::kTryAgain},
        {ENOMEM, OpenError::kOther},
        {EINVAL, OpenError::kOther},
    };
    for (const auto& [errnoValue, kind] : cases)
        EXPECT_EQ(openErrorFor(errnoValue), kind) << std::strerror(errnoValue);
}

// A camera register write that got no answer fails the open with EIO.
TEST(WiimoteOpening, AnOpenTheRemoteDidNotAnswerIsTriedAgain) {
    Rig rig;
    FakeRemote& busy = rig.world.plug("/busy");  // answers at the third try
    busy.refuse = OpenError::kTryAgain;
    busy.refusals = 2;
    FakeRemote& mute = rig.world.plug("/mute");
    mute.refuse = OpenError::kTryAgain;
    mute.refusals = -1;
    EXPECT_EQ(rig.source.probe(), 0);
    Sample s;
    for (int f = 0; f < 200; f++) s = rig.frame();
    EXPECT_TRUE(s.remotes[0].connected);
    EXPECT_EQ(busy.opens, 3);
    EXPECT_EQ(busy.channelShown, 0);
    EXPECT_EQ(rig.countOf("/busy"), 1) << "only its connecting is told";
    EXPECT_EQ(rig.countOf("Wiimote #1 connected: /busy"), 1);
    EXPECT_FALSE(s.remotes[1].connected);
    EXPECT_EQ(mute.opens, 4);
    EXPECT_EQ(rig.countOf("cannot open the Wii Remote at /mute: Input/output error, 4 times; "
                          "switch it off and on to try again"),
              1);
}

// Opening sets up the camera over the radio link and can take seconds; frames go on meanwhile.
TEST(WiimoteOpening, AnOpenThatTakesSecondsHoldsUpNoFrame) {
    using namespace std::chrono_literals;
    constexpr int kEnough = 5000;  // a bound on waiting loops, so that a fault fails, not hangs
    Rig rig;
    rig.world.plug("/hand");
    rig.source.startup();
    rig.world.plug("/slow").openTime = 20s;

    int frames = 0;
    while (!rig.world.now("/slow").openUnderWay) {
        ASSERT_LT(frames++, kEnough) << "the open never ran beside the frames";
        ASSERT_TRUE(rig.source.next().has_value());
        std::this_thread::sleep_for(1ms);
    }
    // Frames keep coming, and the Remote already there keeps working in each.
    for (int f = 0; f < 30; f++) {
        const bool down = f % 2 == 0;
        rig.world.send("/hand",
                       keyEvent(RemoteKey::kA, down ? KeyState::kPressed : KeyState::kReleased));
        const Sample s = rig.source.next().value_or(Sample{});
        EXPECT_EQ(s.remotes[0].buttons, down ? WPAD_BUTTON_A : 0u) << "frame " << f;
        EXPECT_FALSE(s.remotes[1].connected);
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(rig.world.now("/slow").openUnderWay) << "the open has not returned yet";

    rig.world.letSlowOpensFinish();
    Sample s;
    for (frames = 0; frames < kEnough && !s.remotes[1].connected; frames++) {
        s = rig.source.next().value_or(Sample{});
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(s.remotes[1].connected);
    EXPECT_EQ(rig.world.now("/slow").channelShown, 1);
    EXPECT_EQ(rig.world.now("/slow").openedBy, "remote opener") << "a thread of its own, named";
}

// The program may end while a Remote is being opened: the open is waited for, and what it
// opened is closed.
TEST(WiimoteOpening, EndingWhileARemoteOpens) {
    using namespace std::chrono_literals;
    World world;
    std::ostringstream messages;
    {
        WiimoteSource source(std::make_unique<FakeBackend>(world), messages);
        world.plug("/slow").openTime = 200ms;
        for (int f = 0; f < 5000 && !world.now("/slow").openUnderWay; f++) {
            source.next();
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_TRUE(world.now("/slow").openUnderWay);
    }
    const FakeRemote slow = world.now("/slow");
    EXPECT_FALSE(slow.openUnderWay);
    EXPECT_EQ(slow.opens, 1);
    EXPECT_FALSE(slow.open);
}

TEST(WiimoteList, OneLinePerRemoteOrASayingThatNoneIs) {
    World world;
    FakeBackend backend(world);
    std::ostringstream none;
    EXPECT_EQ(listRemotes(backend, none), 0);
    EXPECT_NE(none.str().find("No Wii Remote found"), std::string::npos);

    world.remotes["/sys/devices/x/0005:057E:0306.0001"];
    world.remotes["/sys/devices/x/0005:057E:0330.0002"];
    std::ostringstream two;
    EXPECT_EQ(listRemotes(backend, two), 0);
    EXPECT_EQ(two.str(),
              "/sys/devices/x/0005:057E:0306.0001  Wii Remote\n"
              "/sys/devices/x/0005:057E:0330.0002  Wii Remote\n");
}

// The real backend on a machine without Remotes: nothing found, nothing waited for.
TEST(WiimoteList, RealBackendWithoutRemotes) {
    std::unique_ptr<WiimoteBackend> backend = makeXwiimoteBackend();
    if (!backend->list().empty()) GTEST_SKIP() << "a Wii Remote is connected here";
    std::ostringstream out, messages;
    EXPECT_EQ(listRemotes(*backend, out), 0);
    EXPECT_NE(out.str().find("No Wii Remote found"), std::string::npos);
    WiimoteSource source(std::move(backend), messages);
    EXPECT_EQ(source.probe(), 0);
    EXPECT_EQ(source.startup(), Sample{});
    for (int f = 0; f < 3; f++) EXPECT_EQ(source.next(), std::optional<Sample>(Sample{}));
}

// ---------------------------------------------------------------------------------------------

// A session from real Remotes, recorded, replays to the same samples, so to the same pictures.
// What the program reads of the controllers in one frame (or at start-up): the dots'
// positions, the accelerometer and the presses.
struct Seen {
    WPADData records[kRemotes];
    u32 down[kRemotes];
    bool operator==(const Seen& o) const {
        for (int c = 0; c < kRemotes; c++) {
            const WPADData &a = records[c], &b = o.records[c];
            if (down[c] != o.down[c] || a.accel.x != b.accel.x || a.accel.y != b.accel.y ||
                a.accel.z != b.accel.z)
                return false;
            for (int i = 0; i < 4; i++)
                if (a.ir.dot[i].x != b.ir.dot[i].x || a.ir.dot[i].y != b.ir.dot[i].y) return false;
        }
        return true;
    }
};

Seen seenByProgram() {
    Seen seen{};
    for (int c = 0; c < kRemotes; c++) {
        controllers().read(c, &seen.records[c]);
        seen.down[c] = controllers().remoteDown(c);
    }
    return seen;
}

// A session of driver events, recorded through the controllers as the program runs it,
// replays from the script to exactly what the program read: the same records and presses
// at start-up and in every frame, so the same pictures.
TEST(WiimoteRecording, ReplaysToWhatTheProgramRead) {
    Rig rig;
    rig.world.plug("/button");
    rig.world.plug("/camera");
    rig.world.send("/camera", accelEvent(30, -5, 100));
    rig.world.send("/camera", dotsAt({seen(900, 100)}));
    rig.world.send("/button", keyEvent(RemoteKey::kB, KeyState::kPressed));

    char path[] = "/tmp/test_wiimote_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);

    std::vector<Seen> live;
    bool wentBelowZero = false;
    {
        Recorder recorder(path);
        controllers().attach(&rig.source, [&recorder](const Sample& sample, bool atStartup) {
            recorder.tap(sample, atStartup);
        });
        controllers().startup();
        live.push_back(seenByProgram());
        Noise noise;
        for (int f = 0; f < 240; f++) {
            rig.world.send("/camera",
                           accelEvent(30 + noise.next(), -5 + noise.next(), 100 + noise.next()));
            if (f == 10) rig.world.send("/button", keyEvent(RemoteKey::kB, KeyState::kReleased));
            if (f == 20) {  // a tap in one frame
                rig.world.send("/button", keyEvent(RemoteKey::kA, KeyState::kPressed));
                rig.world.send("/button", keyEvent(RemoteKey::kA, KeyState::kReleased));
            }
            if (f >= 40 && f < 90)  // a stroke, into the corner where positions go below 0
                rig.world.send("/camera", dotsAt({seen(900, 100), seen(8 * (f - 40), 5 * (f - 40)),
                                                  seen(1023, 0)}));
            if (f == 90) rig.world.send("/camera", dotsAt({seen(900, 100)}));
            if (f == 120) rig.world.send("/camera", goneEvent("out of range"));
            if (f == 150) {
                rig.world.plug("/camera-back");
                rig.world.send("/camera-back", accelEvent(0, 0, kOneG));
            }
            if (f == 200)
                rig.world.send("/button", keyEvent(RemoteKey::kHome, KeyState::kAutoRepeat));
            controllers().samplePadAndRemotes();
            controllers().showRemotes();
            live.push_back(seenByProgram());
            for (const ir_dot_t& d : live.back().records[1].ir.dot)
                wentBelowZero |= static_cast<s32>(d.x) < 0 || static_cast<s32>(d.y) < 0;
        }
        recorder.finish();
    }
    EXPECT_TRUE(wentBelowZero) << "the session should cover positions below 0";

    std::unique_ptr<ScriptSource> replay = ScriptSource::load(path, [](const std::string&) {});
    controllers().attach(replay.get(), nullptr);
    controllers().startup();
    EXPECT_TRUE(seenByProgram() == live[0]) << "start-up";
    for (size_t f = 1; f < live.size(); f++) {
        controllers().samplePadAndRemotes();
        controllers().showRemotes();
        ASSERT_TRUE(seenByProgram() == live[f]) << "frame " << f;
    }
    EXPECT_THROW(controllers().samplePadAndRemotes(),
                 ProgramEnd);  // the script ends with the session
    controllers().attach(nullptr, nullptr);
    if (!HasFailure()) std::remove(path);
}

}  // namespace
}  // namespace vantrel
