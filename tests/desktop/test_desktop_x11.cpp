// The desktop mode on an X11 desktop: under an X server of its own (Xvfb, 1920 x 1080), after
// a scripted calibration, the pen moves the real X pointer through XTest and a window of the
// test's own hears the presses, motions and releases where the four touches map them; with a
// display, the calibration window covers the screen and goes away once calibrated.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "desktop_harness.h"
#include "x_listener.h"
#include "x_server.h"

#ifndef VANTREL_BIN
#error "VANTREL_BIN must name the program under test"
#endif

namespace {

using namespace std::chrono_literals;
using e2e::Dot;

constexpr auto kTimeout = 60s;  // generous: an ASan build on a busy machine
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Each test gets a fixture of its own, and with it a fresh X server. Expected positions are worked
// out through map, from the touches and the screen size, not taken from what the program prints.
class DesktopOnX11 : public ::testing::Test {
   protected:
    std::optional<Child> server;
    std::string display;
    e2e::TouchMap map{e2e::kTouches, kWidth, kHeight};

    void SetUp() override {
        display = startXServer("1920x1080x24", &server);
        ASSERT_FALSE(display.empty()) << "Xvfb did not start";
        // Options already set come first and detect_leaks=0 last, because a later setting wins in
        // ASAN_OPTIONS.
        std::string asan =
            std::getenv("ASAN_OPTIONS") != nullptr ? std::getenv("ASAN_OPTIONS") : "";
        // The display libraries keep a few allocations to the end.
        setenv("ASAN_OPTIONS", (asan.empty() ? asan : asan + ":").append("detect_leaks=0").c_str(),
               1);
    }

    // Runs the program over a script and gives back its exit status and error text. Smoothing is
    // off so that a dot's mapped place can be expected almost to the pixel.
    e2e::RunResult desktop(const e2e::TempDir& dir, const std::string& script,
                           std::vector<std::string> args) {
        const std::string path = dir / "session.vscript";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the program reads it.
        std::ofstream(path) << script;
        std::vector<std::string> all{"--desktop", "--script", path, "--pointer",
                                     "xtest",     "--smooth", "off"};
        all.insert(all.end(), args.begin(), args.end());
        return e2e::run(VANTREL_BIN, all);
    }

    // One pixel either way is allowed on each axis, which leaves room for rounding in the mapping.
    void expectAt(const XSeen& seen, XSeen::Kind kind, const Dot& camera) {
        EXPECT_EQ(seen.kind, kind);
        EXPECT_NEAR(seen.x, map.pixelX(camera), 1);
        EXPECT_NEAR(seen.y, map.pixelY(camera), 1);
    }
};

// Keeps the order in which events were heard, which the tests rely on when they index the result.
// A kind named twice in kinds would give its events twice.
std::vector<XSeen> only(const std::vector<XSeen>& heard, std::initializer_list<XSeen::Kind> kinds) {
    std::vector<XSeen> out;
    for (const XSeen& s : heard)
        for (XSeen::Kind k : kinds)
            if (s.kind == k) out.push_back(s);
    return out;
}

size_t releases(const std::vector<XSeen>& heard) {
    return only(heard, {XSeen::Kind::kRelease}).size();
}

TEST_F(DesktopOnX11, ATapAndBsRightClickReachAWindowWhereTheTouchesMapThem) {
    XListener window(display);
    ASSERT_TRUE(window.ok());
    e2e::TempDir dir;
    const Dot tap{505, 390}, right{420, 450};
    // The first touch is a plain tap and must come as button 1. B is pressed a frame before the
    // second, which turns that one into a right click, button 3.
    const std::string script = e2e::desktopStart() + e2e::calibration() + e2e::touch(tap, 4, 30) +
                               "press 0 B\nframe\n" + e2e::touch(right, 4, 30);
    const e2e::RunResult r = desktop(dir, script, {"--headless", "--screen", "1920x1080"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("through XTest"), std::string::npos) << r.err;
    // Events may reach the listener after the program has ended, so the test waits for the second
    // release; the presses before it are in by then too.
    ASSERT_TRUE(window.hear([](const auto& h) { return releases(h) == 2; }, kTimeout));

    const std::vector<XSeen> buttons =
        only(window.heard(), {XSeen::Kind::kPress, XSeen::Kind::kRelease});
    ASSERT_EQ(buttons.size(), 4u);
    expectAt(buttons[0], XSeen::Kind::kPress, tap);
    EXPECT_EQ(buttons[0].button, 1);
    expectAt(buttons[1], XSeen::Kind::kRelease, tap);
    EXPECT_EQ(buttons[1].button, 1);
    expectAt(buttons[2], XSeen::Kind::kPress, right);
    EXPECT_EQ(buttons[2].button, 3);
    expectAt(buttons[3], XSeen::Kind::kRelease, right);
    EXPECT_EQ(buttons[3].button, 3);
    int x = 0, y = 0;
    ASSERT_TRUE(window.pointer(&x, &y));
    EXPECT_NEAR(x, map.pixelX(right), 1) << "the real X pointer is where the pen last was";
    EXPECT_NEAR(y, map.pixelY(right), 1);
}

TEST_F(DesktopOnX11, ADragPressesMovesAlongItsPathAndReleases) {
    XListener window(display);
    ASSERT_TRUE(window.ok());
    e2e::TempDir dir;
    std::vector<Dot> path;
    // Seven dots, from 400, 300 to 580, 420 in steps of 30 and 20.
    for (int i = 0; i <= 6; i++)
        path.push_back({static_cast<uint32_t>(400 + 30 * i), static_cast<uint32_t>(300 + 20 * i)});
    std::string script = e2e::desktopStart() + e2e::calibration();
    for (const Dot& p : path) script += e2e::cameraSees({p}) + "frame\n";
    // An empty view lifts the pen, and the release is expected within the frames that follow.
    script += e2e::cameraSees({}) + "frame 10\n";
    const e2e::RunResult r = desktop(dir, script, {"--headless", "--screen", "1920x1080"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(window.hear([](const auto& h) { return releases(h) == 1; }, kTimeout));

    const std::vector<XSeen> heard = window.heard();
    const std::vector<XSeen> buttons = only(heard, {XSeen::Kind::kPress, XSeen::Kind::kRelease});
    ASSERT_EQ(buttons.size(), 2u);
    expectAt(buttons[0], XSeen::Kind::kPress, path.front());
    expectAt(buttons[1], XSeen::Kind::kRelease, path.back());
    // Every point of the path, in order, as motion while the button is down.
    size_t next = 1;
    bool down = false;
    for (const XSeen& s : heard) {
        if (s.kind == XSeen::Kind::kPress) down = true;
        // The check on next comes before path[next] is read. A motion that doesn't match the
        // awaited point is passed over, and one motion moves next on by one at most, so points
        // missing or out of order leave it short of 7.
        if (s.kind != XSeen::Kind::kMotion || !down || next == path.size()) continue;
        if (std::abs(s.x - map.pixelX(path[next])) <= 1 &&
            std::abs(s.y - map.pixelY(path[next])) <= 1)
            next++;
    }
    EXPECT_EQ(next, path.size()) << "motion reached point " << next << " of the path";
}

TEST_F(DesktopOnX11, TheCalibrationWindowCoversTheScreenUntilCalibrated) {
    XListener window(display);
    ASSERT_TRUE(window.ok());
    e2e::TempDir dir;
    const std::string home = dir / "home";
    setenv("HOME", home.c_str(), 1);
    // Set as well as HOME, so that a value from the user's environment can't send the kept
    // calibration elsewhere than the path checked at the end.
    setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    const e2e::RunResult r =
        desktop(dir, e2e::desktopStart() + e2e::calibration() + "frame 10\n", {});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("on the screen 1920x1080+0+0"), std::string::npos) << r.err;
    // Waiting for the window to go first means that its showing is already among the events heard.
    ASSERT_TRUE(window.hear(
        [](const auto& h) { return !only(h, {XSeen::Kind::kWindowGone}).empty(); }, kTimeout));
    const std::vector<XSeen> shown = only(window.heard(), {XSeen::Kind::kWindowShown});
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().x, 0);
    EXPECT_EQ(shown.front().y, 0);
    EXPECT_EQ(shown.front().width, kWidth);
    EXPECT_EQ(shown.front().height, kHeight);
    // Kept where a desktop keeps it, for the next start.
    EXPECT_TRUE(std::filesystem::exists(home + "/state/vantrel/calibration-desktop-1920x1080+0+0"));
}

}  // namespace
