// The window's input: keyboard, mouse and game controllers, as the sources that play in a
// window read them.
//
// Serves:      every run with a window: the simulated Remotes read the keys and the pen from
//              here, and whatever plays the Remotes, Escape and a game controller's Start are
//              the GameCube pad's Start (padSource). Closing the window ends the input.
// Gives:       the state as of the last event pump, once a frame; at most one change of each
//              button or key a frame, so no quick click or key press is lost, nor a quick
//              release. The keys are those of input/key_bindings.cpp; '?' shows their table
//              in the window, and hides it again.
// Limits:      game controllers give only Start; one mouse button (the pen).
// Depends on:  SDL2's events and game controllers; of video, only the letterbox interface.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "input/source.h"
#include "video/letterbox.h"

union SDL_Event;
struct _SDL_GameController;

namespace vantrel {

struct WindowInputState {
    std::optional<CanvasPixel> mouse;  // the canvas pixel under the pointer, or nothing
    bool leftButton = false;
    std::vector<s32> keysHeld;        // SDL key codes
    bool padStart = false;            // Escape, or Start on a game controller
    bool remoteOn[2] = {true, true};  // F1 and F2 switch Remote #1 and #2 off and on
    bool save = false;                // Ctrl+S held
    bool resume = false;              // C held
};

class WindowInput {
   public:
    WindowInput();
    ~WindowInput();
    WindowInput(const WindowInput&) = delete;
    WindowInput& operator=(const WindowInput&) = delete;

    // The window it reads; it must outlive the input. Game controllers are looked for from
    // here on.
    void attach(CanvasWindow* window);
    // Takes in the events since the last pump. False once the window has been closed.
    bool pump();
    const WindowInputState& state() const { return state_; }

    // A source that pumps the events each frame and gives the pad's Start; it ends when the
    // window is closed. It goes first in the pool, so the sources after it read this frame's
    // state.
    std::unique_ptr<InputSource> padSource();

   private:
    void apply(const SDL_Event& e);
    void keyDown(s32 key, bool repeat, bool ctrl);
    void keyUp(s32 key);
    void toggleKeyTable();

    CanvasWindow* window_ = nullptr;
    bool controllersStarted_ = false;
    bool closed_ = false;
    WindowInputState state_;
    std::vector<SDL_Event> queued_;  // taken from SDL, not yet applied
    std::vector<s32> keysDown_;
    bool mouseDown_ = false;
    bool mouseInside_ = false;
    int mouseX_ = 0, mouseY_ = 0;  // window coordinates
    bool escapeDown_ = false;
    bool saveDown_ = false;
    bool resumeDown_ = false;
    bool keysShown_ = false;       // the window shows the key table
    bool typedMayToggle_ = false;  // a '?' typed now comes from a key not bound to the table
    std::map<s32, _SDL_GameController*> pads_;
    std::map<s32, bool> padStartDown_;
};

}  // namespace vantrel
