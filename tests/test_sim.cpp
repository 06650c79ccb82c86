// The simulated Remotes: what the camera sees of a click, the lights, the keys, and the
// window's mapping from pointer to canvas.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "host/controllers.h"
#include "host/options.h"
#include "input/key_bindings.h"
#include "input/pool.h"
#include "input/sim.h"
#include "input/window_input.h"
#include "pad.h"
#include "video/letterbox.h"
#include "video/window.h"
#include "whiteboard.h"
#include "wpad.h"

namespace vantrel {
namespace {

const std::array<CameraPoint, 4> kDefaultView{{{300, 200}, {700, 210}, {290, 560}, {720, 580}}};

std::vector<std::pair<u32, u32>> dotsOf(const RemoteState& r) {
    std::vector<std::pair<u32, u32>> v;
    for (const ir_dot_t& d : r.dots)
        if (d.x != 0 || d.y != 0) v.push_back({d.x, d.y});
    return v;
}

// Where the two diagonals of a quad cross: the centre of the square lands there under any
// projective map, so it checks the map without restating it.
CameraPoint diagonalsCross(const std::array<CameraPoint, 4>& q) {
    const CameraPoint a = q[0], b = q[3], c = q[1], d = q[2];  // TL-BR and TR-BL
    const double den = (a.x - b.x) * (c.y - d.y) - (a.y - b.y) * (c.x - d.x);
    const double t = ((a.x - c.x) * (c.y - d.y) - (a.y - c.y) * (c.x - d.x)) / den;
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

TEST(PerspectiveView, CornersLandOnTheViewAndTheCentreWhereTheDiagonalsCross) {
    const std::array<std::array<CameraPoint, 4>, 3> views{{
        kDefaultView,
        {{{100, 100}, {900, 50}, {50, 700}, {1000, 760}}},
        {{{0, 0}, {1023, 0}, {0, 767}, {1023, 767}}},  // a plain rectangle: an affine map
    }};
    for (const auto& q : views) {
        const PerspectiveView view(q);
        const double uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (size_t i = 0; i < 4; i++) {
            const CameraPoint p = view.map(uv[i][0], uv[i][1]);
            EXPECT_NEAR(p.x, q[i].x, 1e-9) << "corner " << i;
            EXPECT_NEAR(p.y, q[i].y, 1e-9) << "corner " << i;
        }
        const CameraPoint centre = view.map(0.5, 0.5), cross = diagonalsCross(q);
        EXPECT_NEAR(centre.x, cross.x, 1e-9);
        EXPECT_NEAR(centre.y, cross.y, 1e-9);
    }
}

class Sim : public ::testing::Test {
   protected:
    WindowInputState input;
    SimSettings settings;

    RemoteState camera() { return SimSource(settings, input).next()->remotes[1]; }
    void penAt(int x, int y) {
        input.mouse = CanvasPixel{x, y};
        input.leftButton = true;
    }
};

// Expected dots solved by hand (an 8 x 8 linear system in exact fractions) for the default view,
// at the pixel's centre, rounded.
TEST_F(Sim, AClickIsSeenWhereTheViewPutsThePixelCentre) {
    struct Case {
        int x, y;
        u32 camX, camY;
    };
    const Case cases[] = {
        {0, 0, 300, 200},     {639, 479, 720, 580}, {319, 239, 500, 380},
        {100, 400, 357, 500}, {64, 48, 339, 235},   {576, 432, 675, 539},
    };
    for (const Case& c : cases) {
        penAt(c.x, c.y);
        const std::vector<std::pair<u32, u32>> want{{900, 100}, {c.camX, c.camY}};
        EXPECT_EQ(dotsOf(camera()), want) << "canvas " << c.x << "," << c.y;
    }
    settings.view = {{{100, 100}, {900, 50}, {50, 700}, {1000, 760}}};
    penAt(320, 240);
    EXPECT_EQ(dotsOf(camera()), (std::vector<std::pair<u32, u32>>{{900, 100}, {476, 376}}));
    penAt(10, 470);
    EXPECT_EQ(dotsOf(camera()), (std::vector<std::pair<u32, u32>>{{900, 100}, {64, 687}}));
}

TEST_F(Sim, ThePenIsDarkUnlessTheButtonIsHeldOverTheCanvas) {
    const std::vector<std::pair<u32, u32>> lampOnly{{900, 100}};
    input.mouse = CanvasPixel{200, 200};
    input.leftButton = false;
    EXPECT_EQ(dotsOf(camera()), lampOnly);
    input.mouse.reset();  // over the bars or outside the window
    input.leftButton = true;
    EXPECT_EQ(dotsOf(camera()), lampOnly);
}

TEST_F(Sim, LightsFillTheSlotsInOrderThenThePen) {
    settings.lights = {{10, 20}, {30, 40}, {1023, 767}};
    penAt(0, 0);
    RemoteState cam = camera();
    EXPECT_EQ(dotsOf(cam),
              (std::vector<std::pair<u32, u32>>{{10, 20}, {30, 40}, {1023, 767}, {300, 200}}));
    settings.lights.clear();
    cam = camera();
    EXPECT_EQ(cam.dots[0].x, 300u);
    EXPECT_EQ(cam.dots[0].y, 200u);
    EXPECT_EQ(dotsOf(cam).size(), 1u);
}

TEST_F(Sim, TheHandRemoteSeesNothingAndBothLieStill) {
    penAt(300, 300);
    input.keysHeld = {SDLK_a};
    const Sample s = *SimSource(settings, input).next();
    EXPECT_TRUE(s.remotes[0].connected);
    EXPECT_TRUE(dotsOf(s.remotes[0]).empty());
    for (int chan : {0, 1}) {
        EXPECT_EQ(s.remotes[chan].accel.x, kAccelAtRest.x);
        EXPECT_EQ(s.remotes[chan].accel.z, kAccelAtRest.z);
    }
    EXPECT_EQ(s.remotes[1].buttons, 0u);  // the keyboard is Remote #1 only
    EXPECT_FALSE(s.remotes[2].connected);
    EXPECT_FALSE(s.remotes[3].connected);
}

// A click may last a single frame, and a tap needs the pen in two: the pen stays lit for a
// second frame where the click was. A click right after it is still a tap of its own, after
// one dark frame.
TEST_F(Sim, AClickLightsThePenForTwoFramesAtLeast) {
    struct Case {
        const char* what;
        std::vector<bool> held;  // the button, frame by frame
        std::vector<bool> lit;   // the pen the camera sees
    };
    const Case cases[] = {
        {"a click of one frame", {1, 0, 0, 0}, {1, 1, 0, 0}},
        {"a hold", {1, 1, 1, 0, 0}, {1, 1, 1, 0, 0}},
        {"two quick clicks", {1, 0, 1, 0, 0, 0}, {1, 1, 0, 1, 1, 0}},
        {"a click, then a hold", {1, 0, 1, 1, 1, 0}, {1, 1, 0, 1, 1, 0}},
        {"three quick clicks", {1, 0, 1, 0, 1, 0, 0, 0, 0}, {1, 1, 0, 1, 1, 0, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimSource source(settings, input);
        for (size_t frame = 0; frame < c.held.size(); frame++) {
            input.mouse = CanvasPixel{100, 400};
            input.leftButton = c.held[frame];
            EXPECT_EQ(dotsOf(source.next()->remotes[1]).size(), c.lit[frame] ? 2u : 1u)
                << "frame " << frame;
        }
    }
    // The second frame is where the click was, wherever the pointer has gone.
    SimSource source(settings, input);
    penAt(100, 400);
    const std::vector<std::pair<u32, u32>> clicked = dotsOf(source.next()->remotes[1]);
    input.leftButton = false;
    input.mouse = CanvasPixel{300, 100};
    EXPECT_EQ(dotsOf(source.next()->remotes[1]), clicked);
}

TEST(SimKeys, KeysStandForRemoteOneButtons) {
    const std::pair<s32, u32> table[] = {
        {SDLK_a, WPAD_BUTTON_A},
        {SDLK_RETURN, WPAD_BUTTON_A},
        {SDLK_KP_ENTER, WPAD_BUTTON_A},
        {SDLK_b, WPAD_BUTTON_B},
        {SDLK_BACKSPACE, WPAD_BUTTON_B},
        {SDLK_h, WPAD_BUTTON_HOME},
        {SDLK_HOME, WPAD_BUTTON_HOME},
        {SDLK_PLUS, WPAD_BUTTON_PLUS},
        {SDLK_EQUALS, WPAD_BUTTON_PLUS},
        {SDLK_KP_PLUS, WPAD_BUTTON_PLUS},
        {SDLK_MINUS, WPAD_BUTTON_MINUS},
        {SDLK_KP_MINUS, WPAD_BUTTON_MINUS},
        {SDLK_1, WPAD_BUTTON_1},
        {SDLK_KP_1, WPAD_BUTTON_1},
        {SDLK_2, WPAD_BUTTON_2},
        {SDLK_KP_2, WPAD_BUTTON_2},
        {SDLK_s, 0},  // Ctrl+S and C are the window's, not Remote #1's
        {SDLK_c, 0},
        {SDLK_ESCAPE, 0},
        {SDLK_F1, 0},
        {SDLK_SPACE, 0},
    };
    WindowInputState input;
    SimSource source(SimSettings{}, input);
    for (const auto& [key, button] : table) {
        input.keysHeld = {key};
        EXPECT_EQ(source.next()->remotes[0].buttons, button) << "key " << key;
    }
    input.keysHeld = {SDLK_RETURN, SDLK_KP_PLUS, SDLK_x};
    EXPECT_EQ(source.next()->remotes[0].buttons, WPAD_BUTTON_A | WPAD_BUTTON_PLUS);
}

// Stands in for a source of another family: fixed samples, counted.
class FixedSource : public InputSource {
   public:
    explicit FixedSource(Sample s) : sample_(s) {}
    Sample startup() override { return sample_; }
    std::optional<Sample> next() override {
        if (framesLeft_ == 0) return std::nullopt;
        framesLeft_--;
        return sample_;
    }
    Sample sample_;
    int framesLeft_ = 1000;
};

TEST(InputPool, EachChannelFromTheFirstSourceWithARemoteThereAndThePadFromAll) {
    WindowInputState input;
    Sample camera;  // a Remote of another family on channel 1 only, and the pad's Start
    camera.remotes[1].connected = true;
    camera.remotes[1].dots[0].x = 512;
    camera.remotes[1].dots[0].y = 384;
    camera.padButtons = PAD_BUTTON_START;
    auto first = std::make_unique<FixedSource>(camera);
    FixedSource* cameraSource = first.get();
    std::vector<std::unique_ptr<InputSource>> members;
    members.push_back(std::move(first));
    members.push_back(std::make_unique<SimSource>(SimSettings{}, input));
    InputPool pool(std::move(members));

    input.keysHeld = {SDLK_a};
    Sample s = *pool.next();
    EXPECT_EQ(s.remotes[0].buttons, WPAD_BUTTON_A);  // the keyboard, where the first has none
    EXPECT_EQ(pool.playedBy(0), 1);
    EXPECT_EQ(s.remotes[1].dots[0].x, 512u);  // the first source's camera, not the simulated one
    EXPECT_EQ(pool.playedBy(1), 0);
    EXPECT_EQ(s.padButtons, PAD_BUTTON_START);

    // The first source's Remote goes away: the simulated camera plays that channel again.
    cameraSource->sample_.remotes[1] = RemoteState{};
    s = *pool.next();
    EXPECT_EQ(pool.playedBy(1), 1);
    EXPECT_EQ(s.remotes[1].dots[0].x, 900u);  // the simulated lamp

    cameraSource->framesLeft_ = 0;  // a member that ends ends the pool
    EXPECT_FALSE(pool.next().has_value());
}

using KeyRows = std::vector<std::pair<std::string, std::string>>;

KeyRows bindingRows() {
    KeyRows rows;
    for (size_t i = 0; i < kKeyBindingCount; i++)
        rows.emplace_back(kKeyBindings[i].keys, kKeyBindings[i].meaning);
    return rows;
}

// The documents' key table and the manual page's KEYS are the bindings' own, row for row.
TEST(SimKeys, TheDocumentsAndTheManualListTheBindings) {
    std::ifstream doc(VANTREL_KEYS_DOC);
    ASSERT_TRUE(doc) << VANTREL_KEYS_DOC;
    KeyRows rows;
    std::string line;
    bool inKeys = false;
    while (std::getline(doc, line)) {
        if (line == "### Keys in the window")
            inKeys = true;
        else if (inKeys && line.rfind("#", 0) == 0)
            break;
        if (!inKeys || line.rfind("| ", 0) != 0 || line.rfind("| Key |", 0) == 0) continue;
        const size_t middle = line.find(" | ");
        ASSERT_NE(middle, std::string::npos) << line;
        rows.emplace_back(line.substr(2, middle - 2),
                          line.substr(middle + 3, line.size() - middle - 5));
    }
    EXPECT_EQ(rows, bindingRows()) << VANTREL_KEYS_DOC;

    // In the manual, each key is a tagged paragraph: the keys on one line, the meaning on the
    // next, with troff's \- for each minus.
    std::ifstream manual(VANTREL_MANUAL);
    ASSERT_TRUE(manual) << VANTREL_MANUAL;
    const auto plain = [](std::string text) {
        for (size_t at; (at = text.find("\\-")) != std::string::npos;) text.erase(at, 1);
        return text;
    };
    rows.clear();
    inKeys = false;
    while (std::getline(manual, line)) {
        if (line == ".SH KEYS")
            inKeys = true;
        else if (inKeys && (line.rfind(".SH", 0) == 0 || line == ".PP"))
            break;
        if (!inKeys || (line.rfind(".TP", 0) != 0 && line != ".TQ")) continue;
        std::string keys, meaning;
        ASSERT_TRUE(std::getline(manual, keys) && std::getline(manual, meaning));
        rows.emplace_back(plain(keys), plain(meaning));
    }
    EXPECT_EQ(rows, bindingRows()) << "the manual page";
}

// Stands in for the window: what it is asked to show.
class SeenKeys : public CanvasWindow {
   public:
    std::vector<std::vector<std::string>> shown;
    std::optional<CanvasPixel> canvasPixelUnder(int, int) const override { return std::nullopt; }
    void toggleFullscreen() override {}
    void showKeys(std::vector<std::string> lines) override { shown.push_back(std::move(lines)); }
};

void pushKey(Uint32 type, SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    SDL_PushEvent(&e);
}

void pushText(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    SDL_PushEvent(&e);
}

// '?' shows the key table in the window and hides it again, as the bindings' key or as the
// text typed on a layout that puts '?' elsewhere, once a press.
TEST(SimKeys, QuestionMarkShowsTheKeyTableUntilPressedAgain) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SeenKeys window;
    {
        WindowInput input;
        input.attach(&window);
        const auto press = [&input](SDL_Keycode key, const char* text, bool repeat = false) {
            pushKey(SDL_KEYDOWN, key, repeat);
            pushText(text);
            pushKey(SDL_KEYUP, key);
            input.pump();
            input.pump();  // the key up, a frame later
        };
        press(SDLK_SLASH, "?");  // Shift and / on a US layout
        press(SDLK_SLASH, "/");  // / alone
        press(0xdf, "?");        // Shift and ß on a German one
        press(0xdf, "?", true);  // a held key's repeat
        press(SDLK_a, "a");
        EXPECT_TRUE(input.state().keysHeld.empty());
    }
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    const std::vector<std::string> table = keyTable();
    EXPECT_EQ(window.shown, (std::vector<std::vector<std::string>>{table, {}, table}));
    // Every binding is in it, the table's own key too.
    for (size_t i = 0; i < kKeyBindingCount; i++) {
        const std::string keys = kKeyBindings[i].keys;
        EXPECT_TRUE(std::any_of(table.begin(), table.end(), [&keys](const std::string& line) {
            return line.rfind(keys + ": ", 0) == 0;
        })) << keys;
    }
}

TEST(SimKeys, TheKeyboardRemoteHasNoCamera) {
    WindowInputState input;
    input.keysHeld = {SDLK_b};
    input.leftButton = true;
    input.mouse = CanvasPixel{100, 100};
    std::unique_ptr<InputSource> keys = makeKeyboardRemote(input);
    const Sample s = *keys->next();
    EXPECT_EQ(s.remotes[0].buttons, WPAD_BUTTON_B);
    EXPECT_FALSE(s.remotes[1].connected);
    EXPECT_FALSE(keys->startup().remotes[1].connected);
}

// Through the real pen tracker, reading the controllers the way the program does.
class SimTracked : public ::testing::Test {
   protected:
    WindowInputState input;
    SimSettings settings;
    std::unique_ptr<SimSource> source;

    void SetUp() override {
        settings.lights = {{900, 100}, {120, 650}};
        source = std::make_unique<SimSource>(settings, input);
        controllers().attach(source.get(), nullptr);
    }
    void TearDown() override { controllers().attach(nullptr, nullptr); }
    void frame() {
        PAD_ScanPads();
        WPAD_ScanPads();
        WB_Read();
    }
    // Start-up, and the first frame, which still sees the Remotes as start-up read them.
    void start() {
        WPAD_Init();
        WB_Init(1);
        frame();
    }
};

TEST_F(SimTracked, TheLightsAreLearnedAsStaticAtStartUpAndOnlyThePenCounts) {
    // Held before start-up: start-up still shows the pen dark.
    input.mouse = CanvasPixel{319, 239};
    input.leftButton = true;
    start();
    EXPECT_EQ(WB_GetStatus(), WB_SEESNONE);

    frame();
    EXPECT_EQ(WB_GetStatus(), WB_SEESONE);
    ir_dot_t pens[4];
    int n = 0;
    WB_GetNonStaticDots(pens, &n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(pens[0].x, 500u);
    EXPECT_EQ(pens[0].y, 380u);

    input.leftButton = false;
    frame();
    EXPECT_EQ(WB_GetStatus(), WB_SEESNONE);
    for (int i = 0; i < 2; i++) EXPECT_TRUE(WB_IsCloseToStaticDot(WB_GetWPADData()[1].ir.dot[i]));
}

TEST_F(SimTracked, F1AndF2SwitchTheRemotesOffAndOn) {
    start();
    input.keysHeld = {SDLK_a};
    input.remoteOn[1] = false;
    frame();
    EXPECT_EQ(WB_GetStatus(), WB_NOTCONNECTED);
    EXPECT_EQ(WPAD_ButtonsDown(0), WPAD_BUTTON_A);

    input.remoteOn[1] = true;
    input.remoteOn[0] = false;
    frame();
    EXPECT_EQ(WB_GetStatus(), WB_SEESNONE);
    EXPECT_EQ(WPAD_ButtonsDown(0), 0u);
    WPADData record;
    EXPECT_NE(WPAD_Read(0, &record), 0);
}

TEST(WindowLayout, TheCanvasKeepsFourByThreeInTheMiddleOfTheWindow) {
    struct Case {
        int w, h;
        Letterbox box;
    };
    const Case cases[] = {
        {1280, 960, {0, 0, 1280, 960}},     {1920, 960, {320, 0, 1280, 960}},
        {1280, 1200, {0, 120, 1280, 960}},  {641, 480, {0, 0, 640, 480}},
        {1920, 1080, {240, 0, 1440, 1080}}, {0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Letterbox b = letterbox(c.w, c.h);
        EXPECT_EQ(b.x, c.box.x) << c.w << "x" << c.h;
        EXPECT_EQ(b.y, c.box.y) << c.w << "x" << c.h;
        EXPECT_EQ(b.w, c.box.w) << c.w << "x" << c.h;
        EXPECT_EQ(b.h, c.box.h) << c.w << "x" << c.h;
    }
}

TEST(WindowLayout, EachBlockOfTheScaledPictureIsOneCanvasPixel) {
    const Letterbox scale2{0, 0, 1280, 960};
    for (int x : {0, 1, 2, 3, 1278, 1279}) {
        const auto p = canvasPixelAt(scale2, x, 959);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->x, x / 2);
        EXPECT_EQ(p->y, 479);
    }
    const Letterbox barred = letterbox(1920, 960);  // bars 320 wide either side
    EXPECT_FALSE(canvasPixelAt(barred, 319, 500));
    EXPECT_FALSE(canvasPixelAt(barred, 1600, 500));
    EXPECT_FALSE(canvasPixelAt(barred, 700, -1));
    ASSERT_TRUE(canvasPixelAt(barred, 320, 0));
    EXPECT_EQ(canvasPixelAt(barred, 320, 0)->x, 0);
    EXPECT_EQ(canvasPixelAt(barred, 1599, 959)->x, 639);
}

struct OptionsCase {
    std::vector<std::string> args;
    std::optional<int> status;  // nothing: goes on
};

std::optional<int> parse(const std::vector<std::string>& args, Options* options) {
    std::vector<std::string> all{"vantrel"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    return parseOptions(static_cast<int>(argv.size()), argv.data(), options);
}

TEST(SimOptions, TheCommandLineChecksTheWindowsAndCamerasOptions) {
    constexpr std::nullopt_t on = std::nullopt;
    const OptionsCase cases[] = {
        {{}, on},
        {{"--input", "sim", "--sim-light", "1,2", "--sim-light", "3,4", "--sim-light", "5,6"}, on},
        {{"--sim-light", "1,2", "--sim-light", "3,4", "--sim-light", "5,6", "--sim-light", "7,8"},
         2},
        {{"--sim-light", "none", "--sim-light", "1,2"}, 2},
        {{"--sim-light", "0,0"}, 2},
        {{"--sim-light", "1024,5"}, 2},
        {{"--sim-light", "5"}, 2},
        {{"--sim-view", "300,200,700,210,290,560,720"}, 2},
        {{"--sim-view", "300,200,700,210,720,580,290,560"}, 2},  // corners out of order: folded
        {{"--sim-view", "300,200,700,210,290,560,720,800"}, 2},  // below the camera's picture
        {{"--sim-view", "300,200,700,210,290,560,720,x"}, 2},
        {{"--headless", "--input", "sim"}, 2},
        {{"--script", "s.vscript", "--input", "sim"}, 2},
        {{"--input", "wiimote"}, on},
        {{"--input", "joystick"}, 2},
        {{"--input", "script"}, 2},  // without --script
        {{"--input", "script", "--script", "s.vscript"}, on},
        {{"--input", "wiimote", "--script", "s.vscript"}, 2},
        {{"--scale", "0"}, 2},
        {{"--scale", "9"}, 2},
        {{"--tv", "secam"}, 2},
        {{"--tv", "1"}, 2},  // the words only, not the numbers they stand for
    };
    for (const OptionsCase& c : cases) {
        Options options;
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        EXPECT_EQ(parse(c.args, &options), c.status) << joined;
    }
}

TEST(SimOptions, ValuesReachTheSettings) {
    Options options;
    ASSERT_EQ(parse({"--tv", "pal", "--scale", "3", "--fullscreen", "--sim-view",
                     "10,10,1000,20,30,700,990,760", "--sim-light", "none"},
                    &options),
              std::nullopt);
    EXPECT_EQ(options.tvStandard, 1u);  // VI_PAL
    EXPECT_EQ(windowSettings(options.line).scale, 3);
    EXPECT_TRUE(windowSettings(options.line).fullscreen);
    SimSettings sim;
    std::string error;
    ASSERT_TRUE(readSimSettings(options.line, &sim, &error)) << error;
    EXPECT_TRUE(sim.lights.empty());
    EXPECT_EQ(sim.view[3].x, 990);
    EXPECT_EQ(sim.view[2].y, 700);

    // What is not given keeps its default.
    Options defaults;
    ASSERT_EQ(parse({"--tv", "pal-m", "--sim-light", "5,6", "--sim-light", "7,8"}, &defaults),
              std::nullopt);
    EXPECT_EQ(defaults.tvStandard, 2u);  // VI_MPAL
    ASSERT_TRUE(readSimSettings(defaults.line, &sim, &error)) << error;
    ASSERT_EQ(sim.lights.size(), 2u);
    EXPECT_EQ(sim.lights[1].x, 7);
    EXPECT_EQ(sim.view[1].x, 700);
    EXPECT_EQ(windowSettings(defaults.line).scale, 2);
    EXPECT_FALSE(windowSettings(defaults.line).fullscreen);
    Options none;
    ASSERT_EQ(parse({}, &none), std::nullopt);
    EXPECT_EQ(none.tvStandard, 0u);  // VI_NTSC
}

}  // namespace
}  // namespace vantrel
