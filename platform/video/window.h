// The window presenter: the canvas in a desktop window (or on a TV through SDL's own
// drivers), paced by the display.
//
// Serves:      X11 and Wayland desktops, and boards without a desktop through SDL's kmsdrm
//              driver; nothing here assumes a particular one.
// Shows:       the 640 x 480 canvas as one picture, uploaded as an RGB565 texture and scaled
//              nearest-neighbour to the window with its 4:3 shape kept (black bars where the
//              window is wider or taller). Resizable; F11 or --fullscreen for full screen.
// Paces:       one return of waitVSync per retrace where presents block on vsync at about the
//              TV mode's rate; otherwise a steady clock at that rate (sleeping, never spinning).
//              A picture identical to the one on show is not drawn again, so an idle screen
//              costs almost nothing.
// Input:       pumps SDL's events once a frame and keeps the mouse, keyboard and game
//              controller state that the input sources read (WindowInput). Closing the window
//              ends the program like the restart request.
// Limits:      one window, on the display it opens on; game controllers give only Start.
// Depends on:  SDL2 (video, game controllers).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gctypes.h"
#include "input/source.h"
#include "video/presenter.h"

namespace vantrel {

struct CanvasPixel {
    int x;
    int y;
};

// What the window's user is doing, as of the last event pump. Each frame takes at most one
// change of each button or key, so no quick click or key press is lost, nor a quick release.
struct WindowInput {
    std::optional<CanvasPixel> mouse;  // the canvas pixel under the pointer, or nothing
    bool leftButton = false;
    std::vector<s32> keysHeld;        // SDL key codes
    bool padStart = false;            // Escape, or Start on a game controller
    bool remoteOn[2] = {true, true};  // F1 and F2 switch Remote #1 and #2 off and on
};

// Where the canvas lies in a drawable area of w x h pixels: as large as fits with 4:3 kept,
// centred.
struct Letterbox {
    int x, y, w, h;
};
Letterbox letterbox(int w, int h);
// The canvas pixel under the drawable pixel (x, y), or nothing over the bars and outside.
std::optional<CanvasPixel> canvasPixelAt(const Letterbox& box, int x, int y);

struct WindowSettings {
    bool fullscreen = false;
    int scale = 2;      // the window starts at 640 x 480 times this, shrunk to fit the display
    bool paced = true;  // off only to measure presentation
};

class WindowPresenter : public Presenter {
   public:
    // Opens the window, black. Throws ProgramEnd with status 1, naming SDL's error, when no
    // display can be opened.
    static std::unique_ptr<WindowPresenter> create(const WindowSettings& settings);
    ~WindowPresenter() override;

    void open(const TvMode& mode) override;
    void present(const u16* canvas) override;
    void waitVSync() override;

    const WindowInput& input() const;

   private:
    struct Impl;
    explicit WindowPresenter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Whether SDL can open a display here: true with the video driver's name in *detail, or false
// with SDL's reason.
bool displayAvailable(std::string* detail);

// The pad's Start comes from the window whatever plays the Remotes: adds it to each sample of
// the wrapped source.
class WindowPadSource : public InputSource {
   public:
    WindowPadSource(std::unique_ptr<InputSource> remotes, const WindowInput& input);
    Sample startup() override;
    std::optional<Sample> next() override;

   private:
    std::unique_ptr<InputSource> remotes_;
    const WindowInput& input_;
};

}  // namespace vantrel
