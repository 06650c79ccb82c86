/*
 * Plays the two Remotes from the window's mouse and keyboard, and reads the options that place the
 * simulated camera. Option text becomes a SimSettings, checked once when the command line is
 * checked and read again when the source is created. Each frame the mouse's canvas pixel goes
 * through the perspective view to a camera dot, then through a small state machine that stretches
 * clicks and separates them, and lands in the dot slots after the fixed lights. That state machine
 * lives in the source and moves on once per live sample, so next() has to be called exactly once
 * per frame.
 */
#include "input/sim.h"

#include <cmath>

#include "dimensions.h"
#include "input/key_bindings.h"
#include "program_end.h"
#include "text.h"

namespace vantrel {

namespace {

// Both numbers index the sample's remotes as well as the window's remoteOn switches, so the two
// arrays have to keep the same order.
constexpr int kCameraChannel = 1;
constexpr int kHandChannel = 0;

// Splits "1,-2,3" into whole numbers; false unless it is exactly `count` of them.
bool parseIntegers(std::string_view text, size_t count, std::vector<int>* out) {
    out->clear();
    for (;;) {
        // Without a comma this is npos, and substr(0, npos) then takes the whole remainder as the
        // last number. "1,-2,3" gives 1, -2 and 3; the loop ends after the 3.
        const size_t comma = text.find(',');
        int value = 0;
        if (parseWhole(text.substr(0, comma), &value) != WholeError::kNone) return false;
        out->push_back(value);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return out->size() == count;
}

bool insideCamera(double x, double y) {
    // Both ends are inclusive. Callers pass whole values, penDot after rounding, so a point at
    // 1023.4 counts as 1023 and is still seen.
    return x >= 0 && x <= kCameraWidth - 1 && y >= 0 && y <= kCameraHeight - 1;
}

std::string cameraRange() {
    return "0.." + std::to_string(kCameraWidth - 1) + " across and 0.." +
           std::to_string(kCameraHeight - 1) + " down";
}

}  // namespace

// Solves the eight coefficients of the projective map in closed form. The corners arrive row by
// row, so the last two are swapped to go round the square. For a parallelogram sx and sy are 0,
// which makes g_ and h_ 0 and the map affine.
PerspectiveView::PerspectiveView(const std::array<CameraPoint, 4>& corners) {
    // Going round the square: (0,0) top-left, (1,0) top-right, (1,1) bottom-right, (0,1)
    // bottom-left.
    const CameraPoint p0 = corners[0], p1 = corners[1], p2 = corners[3], p3 = corners[2];
    const double sx = p0.x - p1.x + p2.x - p3.x;
    const double sy = p0.y - p1.y + p2.y - p3.y;
    const double dx1 = p1.x - p2.x, dx2 = p3.x - p2.x;
    const double dy1 = p1.y - p2.y, dy2 = p3.y - p2.y;
    // Zero when the top-right, bottom-right and bottom-left corners lie on one line. parseSimView
    // refuses such views, so the divisions below rely on its check. For the default view it is
    // (-20)(-20) - (-430)(-370) = -158700.
    const double den = dx1 * dy2 - dx2 * dy1;
    g_ = (sx * dy2 - dx2 * sy) / den;
    h_ = (dx1 * sy - sx * dy1) / den;
    // Chosen so that the corners come out exactly: at (1, 0), w is g_ + 1 and the numerator a_ +
    // c_ is p1.x * (1 + g_), which leaves p1.x.
    a_ = p1.x - p0.x + g_ * p1.x;
    b_ = p3.x - p0.x + h_ * p3.x;
    c_ = p0.x;
    d_ = p1.y - p0.y + g_ * p1.y;
    e_ = p3.y - p0.y + h_ * p3.y;
    f_ = p0.y;
}

CameraPoint PerspectiveView::map(double u, double v) const {
    // The divisor carries the perspective; it stays above 0 across the unit square when the quad
    // is convex.
    const double w = g_ * u + h_ * v + 1;
    return {(a_ * u + b_ * v + c_) / w, (d_ * u + e_ * v + f_) / w};
}

bool parseSimView(const std::string& text, std::array<CameraPoint, 4>* view, std::string* error) {
    std::vector<int> n;
    if (!parseIntegers(text, 8, &n)) {
        *error = "'" + text + "' is not eight whole numbers X0,Y0,X1,Y1,X2,Y2,X3,Y3";
        return false;
    }
    std::array<CameraPoint, 4> corners;
    for (size_t i = 0; i < 4; i++) {
        corners[i] = {static_cast<double>(n[2 * i]), static_cast<double>(n[2 * i + 1])};
        if (!insideCamera(corners[i].x, corners[i].y)) {
            *error = "corner " + std::to_string(n[2 * i]) + "," + std::to_string(n[2 * i + 1]) +
                     " lies outside the camera's picture (" + cameraRange() + ")";
            return false;
        }
    }
    // Going round, every turn must be the same way, or the map folds or tears the canvas.
    const CameraPoint round[4] = {corners[0], corners[1], corners[3], corners[2]};
    // Holds the direction of the first turn, which the other three must match. Either direction is
    // accepted, so a mirrored view passes; a crossed outline turns both ways and fails.
    int sign = 0;
    for (int i = 0; i < 4; i++) {
        const CameraPoint a = round[i], b = round[(i + 1) % 4], c = round[(i + 2) % 4];
        // Cross product of two successive edges. The coordinates are small whole numbers, so the
        // doubles are exact and comparing with 0 finds corners in line. At the default's top-right
        // corner it is 400 * 370 - 10 * 20 = 147800.
        const double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        if (s == 0 || (sign != 0 && s != sign)) {
            *error = "the corners " + text +
                     " (top-left, top-right, bottom-left, bottom-right) do not make a convex "
                     "four-sided shape";
            return false;
        }
        sign = s;
    }
    *view = corners;
    return true;
}

bool parseSimLight(const std::string& text, CameraDot* light, std::string* error) {
    std::vector<int> n;
    if (!parseIntegers(text, 2, &n)) {
        *error = "'" + text + "' is not a camera position X,Y (or 'none')";
        return false;
    }
    if (!insideCamera(n[0], n[1]) || (n[0] == 0 && n[1] == 0)) {
        *error = "light " + text + " lies outside the camera's picture (" + cameraRange() +
                 ", and not 0,0)";
        return false;
    }
    *light = {n[0], n[1]};
    return true;
}

void fillDotSlots(const std::vector<CameraDot>& lights, std::optional<CameraDot> pen,
                  ir_dot_t slots[4]) {
    // Unused slots stay at 0,0, the position that reads as empty; this is why neither a light nor
    // the pen may sit there.
    for (int i = 0; i < 4; i++) slots[i] = ir_dot_t{};
    int used = 0;
    for (const CameraDot& light : lights) {
        if (used == 4) return;
        slots[used].x = static_cast<u32>(light.x);
        slots[used].y = static_cast<u32>(light.y);
        used++;
    }
    // The lights have priority: with four of them the pen would have no slot. readSimSettings
    // keeps them to kMaxSimLights, which leaves one free.
    if (pen && used < 4) {
        slots[used].x = static_cast<u32>(pen->x);
        slots[used].y = static_cast<u32>(pen->y);
    }
}

SimSource::SimSource(const SimSettings& settings, const WindowInputState& input)
    : settings_(settings), view_(settings.view), input_(input) {}

std::optional<CameraDot> SimSource::penDot(CanvasPixel p) const {
    // The half pixel aims at the pixel's centre, so pixel 0 maps from slightly inside the canvas's
    // edge.
    const CameraPoint c = view_.map((p.x + 0.5) / kCanvasWidth, (p.y + 0.5) / kCanvasHeight);
    const double x = std::round(c.x), y = std::round(c.y);
    if (!insideCamera(x, y) || (x == 0 && y == 0)) return std::nullopt;
    return CameraDot{static_cast<int>(x), static_cast<int>(y)};
}

// A tap needs the pen in two frames, and a click may last one: the pen stays lit for a second
// frame where it was. Two clicks stay two taps: a press during that frame waits for one dark
// frame between them.
std::optional<CameraDot> SimSource::litPen(std::optional<CameraDot> held) {
    // A pen really held stays lit and follows the mouse. keptLit_ rules this branch out when the
    // last frame was lit only artificially, since a pen held now is then a new press.
    if (litFrames_ > 0 && !keptLit_ && held) {
        litFrames_++;
        lastLit_ = held;
        return held;
    }
    // From here on, a press seen is one of its own.
    if (held) nextPress_ = held;
    // Let go after a single frame: light it once more at its last place. Held, up, up gives lit,
    // lit, dark.
    if (litFrames_ == 1) {
        litFrames_ = 2;
        keptLit_ = true;
        return lastLit_;
    }
    // The dark frame that ends a tap. A press seen here is already in nextPress_ and lights up on
    // the next call, even if the button is up again by then.
    if (litFrames_ > 0) {
        litFrames_ = 0;
        keptLit_ = false;
        return std::nullopt;
    }
    const std::optional<CameraDot> press = nextPress_;
    nextPress_.reset();
    if (!press) return std::nullopt;
    litFrames_ = 1;
    keptLit_ = !held;  // a press that has been let go already
    lastLit_ = press;
    return press;
}

Sample SimSource::sample(bool live) {
    Sample s;
    RemoteState& hand = s.remotes[kHandChannel];
    RemoteState& camera = s.remotes[kCameraChannel];
    hand.connected = live ? input_.remoteOn[kHandChannel] : true;
    // With settings_.camera false this channel is never connected, whatever the window's switch
    // says.
    camera.connected = settings_.camera && (live ? input_.remoteOn[kCameraChannel] : true);
    if (hand.connected) {
        hand.accel = kAccelAtRest;
        if (live)
            for (s32 key : input_.keysHeld) hand.buttons |= remoteButtonForKey(key);
    }
    if (camera.connected) {
        camera.accel = kAccelAtRest;
        std::optional<CameraDot> held;
        if (live && input_.leftButton && input_.mouse) held = penDot(*input_.mouse);
        // litPen runs only in live samples with the camera connected, so start-up does not disturb
        // its state and switching the camera off freezes it.
        fillDotSlots(settings_.lights, live ? litPen(held) : std::nullopt, camera.dots);
    }
    return s;
}

// At start-up both Remotes are on and the pen is dark, so the tracker learns the lights alone.
Sample SimSource::startup() {
    return sample(false);
}

std::optional<Sample> SimSource::next() {
    return sample(true);
}

namespace {

std::string joinPositions(const std::vector<CameraDot>& dots) {
    std::string s;
    for (const CameraDot& d : dots)
        s += (s.empty() ? "" : " ") + std::to_string(d.x) + "," + std::to_string(d.y);
    return s;
}

std::string lightHelp() {
    return "Simulated camera: a fixed light it sees, repeatable up to " +
           std::to_string(kMaxSimLights) + " times, or none (default " +
           joinPositions(SimSettings{}.lights) + ")";
}

// The simulated camera's options, where the simulated Remotes cannot play.
std::string simWhyNot(const CommandLine& line) {
    // The first match wins, so --headless is named even when --script is given too. An empty
    // result means that the simulated Remotes can play.
    const char* const why = line.headless             ? "there is no window (--headless)"
                            : line.has("--script")    ? "--script plays the Remotes"
                            : line.input == "wiimote" ? "--input wiimote plays them"
                            : line.input == "script"  ? "--input script plays them"
                                                      : nullptr;
    return why != nullptr ? std::string(", which do not play here: ") + why : "";
}

const OptionMode kSimMode = {"the simulated Remotes", simWhyNot};

// The default view is spelled out in the help text and has to follow SimSettings::view by hand,
// while the light's help is built from the settings themselves.
const OptionSpec kSimOptionList[] = {
    {.name = "--sim-view",
     .kind = OptionKind::kText,
     .help = "Simulated camera: where it sees the canvas's corners top-left, top-right, "
             "bottom-left, bottom-right (default 300,200,700,210,290,560,720,580)",
     .valueName = "X0,Y0,X1,Y1,X2,Y2,X3,Y3",
     .mode = &kSimMode},
    {.name = "--sim-light",
     .kind = OptionKind::kText,
     .valueName = "X,Y|none",
     .repeatable = true,
     .mode = &kSimMode,
     .helpFrom = lightHelp},
};

const OptionGroup kSimOptions[] = {{"Simulated Remotes", kSimOptionList}};

std::string checkSimOptions(const CommandLine& line) {
    SimSettings settings;
    std::string error;
    // The settings are thrown away; reading them here reports a bad value as a usage error before
    // any source is created.
    if (!readSimSettings(line, &settings, &error)) return error;
    if (line.headless && line.input == "sim")
        return "--input sim needs the window; with --headless the Remotes come from --script";
    return {};
}

InputChoice createSim(const InputContext& context) {
    if (context.window == nullptr)
        return InputChoice::unavailable("the simulated Remotes need the window");
    SimSettings settings;
    std::string error;
    if (!readSimSettings(context.commandLine, &settings, &error))
        throw ProgramEnd{kExitUsage, error};
    // The source keeps a reference to the window's state, so the window has to outlive it.
    return InputChoice::ready(std::make_unique<SimSource>(settings, *context.window),
                              "the mouse and keyboard play simulated Remotes (? in the window "
                              "shows the keys)");
}

}  // namespace

bool readSimSettings(const CommandLine& line, SimSettings* settings, std::string* error) {
    *settings = SimSettings{};
    const std::optional<std::string> view = line.text("--sim-view");
    if (view && !parseSimView(*view, &settings->view, error)) {
        *error = "--sim-view: " + *error;
        return false;
    }
    const std::vector<std::string> lights = line.texts("--sim-light");
    if (lights.empty()) return true;
    // Lights that are given replace the default one instead of adding to it; a lone "none" leaves
    // the list empty.
    settings->lights.clear();
    if (lights.size() == 1 && lights[0] == "none") return true;
    for (const std::string& text : lights) {
        if (text == "none") {
            *error = "--sim-light none cannot go with lights";
            return false;
        }
        CameraDot light{};
        if (!parseSimLight(text, &light, error)) {
            *error = "--sim-light: " + *error;
            return false;
        }
        settings->lights.push_back(light);
    }
    if (settings->lights.size() > static_cast<size_t>(kMaxSimLights)) {
        *error = "--sim-light: at most " + std::to_string(kMaxSimLights) +
                 " lights, since the camera reports four dots and one is the pen";
        return false;
    }
    return true;
}

std::unique_ptr<InputSource> makeKeyboardRemote(const WindowInputState& input) {
    SimSettings keysOnly;
    // The default view and lights stay in the settings but have no effect, because the camera
    // channel never connects.
    keysOnly.camera = false;
    return std::make_unique<SimSource>(keysOnly, input);
}

const InputBackend kSimInput = {
    .name = "sim",
    .description = "simulated Remotes: the mouse is the pen, the keyboard is Remote #1",
    .options = kSimOptions,
    .check = checkSimOptions,
    .create = createSim,
};

}  // namespace vantrel
