// The window presenter: the canvas in a desktop window (or on a TV through SDL's own
// drivers).
//
// Serves:      X11 and Wayland desktops, and boards without a desktop through SDL's kmsdrm
//              driver; nothing here assumes a particular one.
// Shows:       the 640 x 480 canvas as one picture, scaled nearest-neighbour to the window
//              with its 4:3 shape kept (black bars where the window is wider or taller), in
//              exactly the PNG files' colours: the texture is 32-bit, widened the same way
//              (video/rgb565.h), in a format the renderer takes as it is. Only the rows that
//              changed are widened and uploaded; a picture identical to the one on show is not
//              drawn again, so an idle screen costs almost nothing. Resizable; F11 or
//              --fullscreen for full screen.
// Says:        its messages and the key table as lines of its own over the scaled picture
//              (video/window_messages.h, video/text_overlay.h), in the bars or in a strip
//              over the picture's bottom edge, and the newest message in its title; with
//              nothing to say, the window's pixels are the picture's.
// Paces:       as video/pacing.h decides: the display's retrace or a steady clock.
// Limits:      one window, on the display it opens on. Its input (keys, mouse, game
//              controllers) is input/window_input's, which finds the canvas through the
//              CanvasWindow interface this presenter implements.
//              An X display that goes away ends the session at the end of the frame, as a
//              signal does (video/x11_display.h).
// Depends on:  SDL2 video; libX11 for a lost X display.
#pragma once

#include <memory>
#include <string>

#include "video/letterbox.h"
#include "video/presenter.h"

namespace vantrel {

struct WindowSettings {
    bool fullscreen = false;
    int scale = 2;         // the window starts at 640 x 480 times this, shrunk to fit the display
    bool paced = true;     // off only to measure presentation
    bool drawn = true;     // off only to measure the upload alone (the picture is not drawn)
    GlyphTable font = {};  // for its own lines; without glyphs it says things in its title only
};

class WindowPresenter : public Presenter, public CanvasWindow {
   public:
    // Opens the window, black. Throws ProgramEnd with status 1, naming SDL's error, when no
    // display can be opened.
    static std::unique_ptr<WindowPresenter> create(const WindowSettings& settings);
    ~WindowPresenter() override;

    void open(const TvMode& mode) override;
    void present(const u16* canvas) override;
    void waitVSync() override;
    void showStatus(const std::string& text, int seconds) override;

    std::optional<CanvasPixel> canvasPixelUnder(int x, int y) const override;
    void toggleFullscreen() override;
    void showKeys(std::vector<std::string> lines) override;

   private:
    struct Impl;
    explicit WindowPresenter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Whether SDL can open a display here: true with the video driver's name in *detail, or false
// with SDL's reason.
bool displayAvailable(std::string* detail);

extern const PresenterBackend kWindowPresenter;
// What the command line asks of the window (--fullscreen, --scale).
WindowSettings windowSettings(const CommandLine& line);

}  // namespace vantrel
