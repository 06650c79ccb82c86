// Simulated Remotes: the whiteboard on a desktop, with a mouse for the pen.
//
// Serves:      trying every screen without a Wii Remote or an IR pen, in the window.
// Gives:       two connected Remotes. Channel 1 is the camera, fixed in front of the screen:
//              it sees the canvas through a perspective view and a few fixed lights, and the
//              pen's dot while the left mouse button is held over the canvas, and for two
//              frames at least at a click: a tap, as a quick touch of a real pen is. Channel 0
//              is the Remote in the hand: its camera sees nothing, its buttons are keys.
// Limits:      one pen; at most three lights (the camera reports four dots); no accelerometer
//              motion (both Remotes lie still); F1 and F2 switch the Remotes off and on.
//              Beside one real Remote, the keyboard alone can play Remote #1 (no camera).
// Depends on:  the window's input state (input/window_input.h) and its key bindings.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "input/source.h"
#include "input/window_input.h"

namespace vantrel {

struct CameraPoint {
    double x;
    double y;
};

// A camera dot position in whole camera pixels (0..1023 across, 0..767 down).
struct CameraDot {
    int x;
    int y;
};

// Where the camera sees the canvas: the projective map of the unit square onto the quad of
// the canvas's corners as the camera sees them, given top-left, top-right, bottom-left,
// bottom-right.
class PerspectiveView {
   public:
    explicit PerspectiveView(const std::array<CameraPoint, 4>& corners);
    // (u, v) in the unit square, u across and v down.
    CameraPoint map(double u, double v) const;

   private:
    double a_, b_, c_, d_, e_, f_, g_, h_;
};

struct SimSettings {
    std::array<CameraPoint, 4> view{{{300, 200}, {700, 210}, {290, 560}, {720, 580}}};
    std::vector<CameraDot> lights{{900, 100}};
    bool camera = true;  // false: only Remote #1, the keys, beside a real camera Remote
};

constexpr int kMaxSimLights = 3;  // the pen takes the fourth dot slot

// The command line's forms. Each returns false with the reason in *error.
// View: "X0,Y0,X1,Y1,X2,Y2,X3,Y3", corners top-left, top-right, bottom-left, bottom-right, a
// convex quad inside the camera's picture.
bool parseSimView(const std::string& text, std::array<CameraPoint, 4>* view, std::string* error);
// Light: "X,Y" inside the camera's picture, not 0,0 (which reads as an empty slot).
bool parseSimLight(const std::string& text, CameraDot* light, std::string* error);

// The camera's four dot slots: the lights in their order, then the pen when it is seen.
void fillDotSlots(const std::vector<CameraDot>& lights, std::optional<CameraDot> pen,
                  ir_dot_t slots[4]);

class SimSource : public InputSource {
   public:
    // `input` is the window's, read at every sample; it must outlive the source.
    SimSource(const SimSettings& settings, const WindowInputState& input);

    Sample startup() override;
    std::optional<Sample> next() override;

    // Where the camera sees the pen held on canvas pixel p (its centre), or nothing when that
    // falls outside the camera's picture.
    std::optional<CameraDot> penDot(CanvasPixel p) const;

   private:
    // `live` reads the window; otherwise the start-up state: both on, nothing pressed, pen dark.
    Sample sample(bool live);
    // Where the camera sees the pen this frame, from where it is held.
    std::optional<CameraDot> litPen(std::optional<CameraDot> held);

    SimSettings settings_;
    PerspectiveView view_;
    const WindowInputState& input_;
    // The pen as the last frames lit it.
    int litFrames_ = 0;     // frames in a row it has been lit, 0 when dark
    bool keptLit_ = false;  // lit last frame only to make a tap of a click
    std::optional<CameraDot> lastLit_;
    std::optional<CameraDot> nextPress_;  // a press that came while the pen had to go dark
};

// The keyboard alone as Remote #1 (channel 0), beside a real camera Remote.
std::unique_ptr<InputSource> makeKeyboardRemote(const WindowInputState& input);

extern const InputBackend kSimInput;
// What the command line asks of the simulated Remotes (--sim-view, --sim-light): false with
// the usage error in *error when a value is not one they take.
bool readSimSettings(const CommandLine& line, SimSettings* settings, std::string* error);

}  // namespace vantrel
