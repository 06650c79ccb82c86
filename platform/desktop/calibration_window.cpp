/*
 * Keeps one borderless SDL window over a chosen screen and copies RGB565 pictures into it through
 * a streaming texture. SDL's video is started by create and lasts until the object is destroyed,
 * while the window may be opened and closed many times between. A place must be worked out first,
 * because placing stores the desktop's corner in the shared Impl and open adds it back to find
 * SDL's coordinates. After that, show uploads the rows that changed, and pump collects the keys
 * and redraws after an expose event.
 */
#include "desktop/calibration_window.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "input/key_bindings.h"
#include "program_end.h"
#include "video/rgb565.h"
#include "wpad.h"

namespace vantrel {

namespace {

constexpr char kTitle[] = "Vantrel pen";

std::string sdlError() {
    const char* e = SDL_GetError();
    return e != nullptr && *e != '\0' ? e : "no reason given";
}

[[noreturn]] void cannotOpen(const std::string& why) {
    throw ProgramEnd{kExitFailure,
                     "cannot open the calibration window: " + why +
                         "; without a display, run with --headless --screen WxH --script FILE"};
}

// Displays whose bounds cannot be read, or are empty, are left out, so the result may be shorter
// than SDL's count; it is empty when that count is zero or a negative error.
std::vector<SDL_Rect> displays() {
    std::vector<SDL_Rect> out;
    const int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; i++) {
        SDL_Rect r{};
        if (SDL_GetDisplayBounds(i, &r) == 0 && r.w > 0 && r.h > 0) out.push_back(r);
    }
    return out;
}

}  // namespace

struct CalibrationWindow::Impl {
    SDL_Point origin{};  // the desktop's top-left corner in SDL's coordinates
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    std::vector<u16> shown;    // the picture the texture holds
    std::vector<Uint32> rows;  // widened rows on their way to the texture
    bool textureHolds = false;

    // The window goes before the video subsystem it lives in. An Impl is made only after
    // SDL_InitSubSystem succeeded, which keeps start and quit in pairs.
    ~Impl() {
        closeWindow();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Destroys in the reverse order of creation, since the texture belongs to the renderer and the
    // renderer to the window. Nulling the pointers makes a second call do nothing, and isOpen
    // reads the window's.
    void closeWindow() {
        if (texture != nullptr) SDL_DestroyTexture(texture);
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
        if (window != nullptr) SDL_DestroyWindow(window);
        texture = nullptr;
        renderer = nullptr;
        window = nullptr;
    }

    // The desktop as the bounding box of every display and `screen`, with `screen` placed in
    // it from its corner (the pointer's coordinates start at 0 there).
    ScreenPlace placeIn(const SDL_Rect& screen) {
        // For a screen of 1920 x 1080 at 0,0 and a second display of 1280 x 1024 at -1280,0, left
        // is -1280 and right 1920: the desktop is 3200 x 1080 and the screen's corner in it is
        // 1280,0.
        int left = screen.x, top = screen.y, right = screen.x + screen.w;
        int bottom = screen.y + screen.h;
        for (const SDL_Rect& r : displays()) {
            left = std::min(left, r.x);
            top = std::min(top, r.y);
            right = std::max(right, r.x + r.w);
            bottom = std::max(bottom, r.y + r.h);
        }
        origin = {left, top};
        return {right - left, bottom - top, screen.x - left, screen.y - top, screen.w, screen.h};
    }

    void draw() {
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }
};

CalibrationWindow::CalibrationWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CalibrationWindow::~CalibrationWindow() = default;

std::unique_ptr<CalibrationWindow> CalibrationWindow::create() {
    SDL_SetMainReady();
    // The program's own handlers end the mode on signals.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Without this a full-screen window may be minimised when another window takes the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) cannotOpen(sdlError());
    // Made before the check for displays, so that its destructor shuts SDL's video down if that
    // check throws.
    auto impl = std::make_unique<Impl>();
    if (displays().empty()) cannotOpen("SDL sees no screen");
    return std::unique_ptr<CalibrationWindow>(new CalibrationWindow(std::move(impl)));
}

ScreenPlace CalibrationWindow::screenUnderPointer() const {
    const std::vector<SDL_Rect> screens = displays();
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    const SDL_Point pointer{x, y};
    // Stays the first screen when the pointer lies on none of them.
    SDL_Rect chosen = screens.front();
    for (const SDL_Rect& r : screens)
        if (SDL_PointInRect(&pointer, &r)) {
            chosen = r;
            break;
        }
    return impl_->placeIn(chosen);
}

ScreenPlace CalibrationWindow::placeGiven(int width, int height, int x, int y) const {
    return impl_->placeIn(SDL_Rect{x, y, width, height});
}

void CalibrationWindow::open(const ScreenPlace& place) {
    Impl& m = *impl_;
    m.closeWindow();
    // Back from the desktop's coordinates, which start at 0, to SDL's, which may be negative: 1280
    // with an origin of -1280 gives 0.
    const int x = place.x + m.origin.x, y = place.y + m.origin.y;
    m.window = SDL_CreateWindow(kTitle, x, y, place.width, place.height,
                                SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP);
    if (m.window == nullptr) cannotOpen(sdlError());
    // Full screen where the window lies on a whole display; a screen the command line gave
    // keeps exactly its rectangle.
    const int index = SDL_GetWindowDisplayIndex(m.window);
    SDL_Rect bounds{};
    if (index >= 0 && SDL_GetDisplayBounds(index, &bounds) == 0 && bounds.x == x && bounds.y == y &&
        bounds.w == place.width && bounds.h == place.height)
        SDL_SetWindowFullscreen(m.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    m.renderer = SDL_CreateRenderer(m.window, -1, 0);
    if (m.renderer == nullptr) m.renderer = SDL_CreateRenderer(m.window, -1, SDL_RENDERER_SOFTWARE);
    if (m.renderer == nullptr) cannotOpen("no renderer for it: " + sdlError());
    m.texture = SDL_CreateTexture(m.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  place.width, place.height);
    if (m.texture == nullptr) cannotOpen("no texture for its picture: " + sdlError());
    SDL_SetTextureScaleMode(m.texture, SDL_ScaleModeNearest);
    m.width = place.width;
    m.height = place.height;
    m.shown.assign(static_cast<size_t>(m.width) * static_cast<size_t>(m.height), 0);
    m.rows.assign(m.shown.size(), 0);
    // The new texture holds no picture yet, so the next show must upload every row, even one that
    // equals the zeros in shown.
    m.textureHolds = false;
    SDL_SetRenderDrawColor(m.renderer, 0, 0, 0, 255);
    SDL_RenderClear(m.renderer);
    SDL_RenderPresent(m.renderer);
    SDL_RaiseWindow(m.window);
}

void CalibrationWindow::close() {
    impl_->closeWindow();
}

bool CalibrationWindow::isOpen() const {
    return impl_->window != nullptr;
}

void CalibrationWindow::show(const u16* picture) {
    Impl& m = *impl_;
    if (m.window == nullptr) return;
    const size_t width = static_cast<size_t>(m.width);
    // Rows from first up to, but not including, last are sent. In a picture of four rows where
    // only row 2 differs from shown, first stops at 2 and last at 3, so the band is one row high.
    size_t first = 0, last = static_cast<size_t>(m.height);
    if (m.textureHolds) {
        // Only the rows that changed are widened and handed over; none, nothing is drawn.
        while (first < last &&
               std::memcmp(&m.shown[first * width], picture + first * width, width * 2) == 0)
            first++;
        while (last > first && std::memcmp(&m.shown[(last - 1) * width],
                                           picture + (last - 1) * width, width * 2) == 0)
            last--;
        if (first == last) return;
    }
    for (size_t i = first * width; i < last * width; i++) {
        u8 rgb[3];
        rgb565ToRgb8(picture[i], rgb);
        // Opaque alpha, then red, green and blue, as ARGB8888 wants them: 255, 128, 0 becomes
        // 0xffff8000.
        m.rows[i] = 0xff000000u | Uint32{rgb[0]} << 16 | Uint32{rgb[1]} << 8 | rgb[2];
    }
    const SDL_Rect band{0, static_cast<int>(first), m.width, static_cast<int>(last - first)};
    SDL_UpdateTexture(m.texture, &band, &m.rows[first * width],
                      m.width * static_cast<int>(sizeof(Uint32)));
    std::memcpy(&m.shown[first * width], picture + first * width, (last - first) * width * 2);
    m.textureHolds = true;
    m.draw();
}

WindowKeys CalibrationWindow::pump() {
    Impl& m = *impl_;
    WindowKeys keys;
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        switch (e.type) {
            case SDL_QUIT:
                keys.closed = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) keys.closed = true;
                // An unchanged picture is not drawn by show, so an uncovered window is restored
                // here from the texture.
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED && m.textureHolds) m.draw();
                break;
            case SDL_KEYDOWN: {
                // Auto-repeat is dropped: a held key presses its button once.
                if (e.key.repeat != 0) break;
                const KeyBinding* b = bindingForKey(e.key.keysym.sym);
                if (b == nullptr) break;
                if (b->action == KeyAction::kRemoteButton) keys.remoteButtons |= b->value;
                if (b->action == KeyAction::kResume) keys.remoteButtons |= WPAD_BUTTON_2;
                if (b->action == KeyAction::kPadStart) keys.padStart = true;
                break;
            }
            default:
                break;
        }
    }
    return keys;
}

}  // namespace vantrel
