#include "video/window.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

#include "program_end.h"
#include "video/pacing.h"
#include "video/rgb565.h"
#include "video/text_overlay.h"
#include "video/window_messages.h"
#include "video/x11_display.h"

namespace vantrel {

namespace {

using Clock = Pacing::Clock;

constexpr char kTitle[] = "Vantrel";
// What the title says while there is no message.
constexpr char kKeysHint[] = "? for keys";

Clock::duration processCpuTime() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

std::string sdlError() {
    const char* e = SDL_GetError();
    return e != nullptr && *e != '\0' ? e : "no reason given";
}

[[noreturn]] void cannotOpen(const std::string& why) {
    throw ProgramEnd{kExitFailure, "cannot open a window: " + why +
                                       "; without a display, run with --headless --script FILE"};
}

// Starts SDL's video. Its offscreen and dummy drivers open windows nobody sees; they count as
// a display only when asked for by name (SDL_VIDEODRIVER).
bool startVideo(std::string* why) {
    // The program's own handlers end a session on SIGINT and SIGTERM, as without a window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *why = sdlError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver != nullptr ? driver : "";
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if ((name == "offscreen" || name == "dummy") &&
        (asked == nullptr || std::string(asked).find(name) == std::string::npos)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        *why = "SDL found no display, only its " + name +
               " driver started (is DISPLAY or WAYLAND_DISPLAY set?)";
        return false;
    }
    return true;
}

}  // namespace

struct WindowPresenter::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool videoStarted = false;
    bool paced = true;
    bool drawn = true;

    Uint32 format = SDL_PIXELFORMAT_ARGB8888;  // the texture's
    std::vector<Uint32> widened;               // the texture's pixel for each canvas word
    std::vector<Uint32> staging;               // widened rows on their way to the texture
    std::vector<u16> shown = std::vector<u16>(kCanvasWords);  // the picture the texture holds
    bool textureHolds = false;                                // the texture holds `shown`
    bool needsDraw = true;       // the window must be drawn again even if the picture is the same
    bool textureLost = false;    // the renderer was reset and took the texture with it
    bool uploadFailing = false;  // the texture refused the last picture
    bool pendingPresent = false;
    Pacing pacing;
    bool vsyncOff = false;
    WindowMessages messages;
    GlyphTable font;
    SDL_Texture* overlay = nullptr;  // the window's own lines, when it has any
    SDL_Rect overlayArea{};          // where they are drawn
    bool overlayCurrent = false;     // `overlay` shows messages' lines at the size below
    unsigned long overlayVersion = 0;
    int overlayForW = 0, overlayForH = 0;

    ~Impl() {
        SDL_DelEventWatch(watch, this);
        // A lost display has nothing left to close, and the program is ending.
        if (lostX11Display()) return;
        if (overlay != nullptr) SDL_DestroyTexture(overlay);
        if (texture != nullptr) SDL_DestroyTexture(texture);
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
        if (window != nullptr) SDL_DestroyWindow(window);
        if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Sees every event as the window's input pumps them: those that spoil what the window
    // shows make the next present draw it again.
    static int watch(void* self, SDL_Event* e) {
        Impl& m = *static_cast<Impl*>(self);
        switch (e->type) {
            case SDL_WINDOWEVENT:
                switch (e->window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                        m.needsDraw = true;
                        break;
                    default:
                        break;
                }
                break;
            case SDL_RENDER_DEVICE_RESET:
                m.textureLost = true;
                m.needsDraw = true;
                break;
            case SDL_RENDER_TARGETS_RESET:
                m.needsDraw = true;
                break;
            default:
                break;
        }
        return 0;
    }

    // A 32-bit format the renderer takes as it is, so that it makes no conversion of its
    // own: the texture then holds exactly the colours the PNG files have.
    void chooseFormat() {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer, &info);
        const Uint32 wanted[] = {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888,
                                 SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_BGR888};
        format = SDL_PIXELFORMAT_ARGB8888;
        bool found = false;
        for (Uint32 w : wanted)
            for (Uint32 i = 0; i < info.num_texture_formats && !found; i++)
                if (info.texture_formats[i] == w) {
                    format = w;
                    found = true;
                }
        SDL_PixelFormat* pixel = SDL_AllocFormat(format);
        widened.resize(65536);
        for (u32 c = 0; c < 65536; c++) {
            u8 rgb[3];
            rgb565ToRgb8(static_cast<u16>(c), rgb);
            widened[c] = pixel != nullptr
                             ? SDL_MapRGBA(pixel, rgb[0], rgb[1], rgb[2], 255)
                             : 0xff000000u | u32{rgb[0]} << 16 | u32{rgb[1]} << 8 | rgb[2];
        }
        if (pixel != nullptr) SDL_FreeFormat(pixel);
        staging.assign(kCanvasWords, 0);
    }

    void makeTexture() {
        if (texture != nullptr) SDL_DestroyTexture(texture);
        texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, kCanvasWidth,
                                    kCanvasHeight);
        if (texture == nullptr) cannotOpen("no texture for the canvas: " + sdlError());
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        textureLost = false;
        textureHolds = false;
        needsDraw = true;
        // A reset renderer took the lines' texture too.
        if (overlay != nullptr) SDL_DestroyTexture(overlay);
        overlay = nullptr;
        overlayCurrent = false;
    }

    // Widens rows first..last of the canvas and hands only them to the texture.
    void upload(const u16* canvas, int first, int last) {
        const size_t from = static_cast<size_t>(first) * kCanvasWidth;
        const size_t to = static_cast<size_t>(last + 1) * kCanvasWidth;
        for (size_t i = from; i < to; i++) staging[i] = widened[canvas[i]];
        const SDL_Rect band{0, first, kCanvasWidth, last - first + 1};
        if (SDL_UpdateTexture(texture, &band, staging.data() + from,
                              kCanvasWidth * static_cast<int>(sizeof(Uint32))) != 0) {
            // The next frame hands over the whole picture again; one message for a run of them.
            if (!uploadFailing)
                std::cerr << "vantrel: the window could not take the picture (" << sdlError()
                          << "); trying again every frame\n";
            uploadFailing = true;
            textureHolds = false;
            return;
        }
        uploadFailing = false;
        std::memcpy(shown.data() + from, canvas + from, (to - from) * sizeof(u16));
        textureHolds = true;
    }

    // The rows where the canvas differs from what the texture holds, or none.
    bool changedRows(const u16* canvas, int* first, int* last) const {
        if (!textureHolds) {
            *first = 0;
            *last = kCanvasHeight - 1;
            return true;
        }
        const size_t rowBytes = kCanvasWidth * sizeof(u16);
        int top = 0;
        while (top < kCanvasHeight && std::memcmp(shown.data() + top * kCanvasWidth,
                                                  canvas + top * kCanvasWidth, rowBytes) == 0)
            top++;
        if (top == kCanvasHeight) return false;
        int bottom = kCanvasHeight - 1;
        while (std::memcmp(shown.data() + bottom * kCanvasWidth, canvas + bottom * kCanvasWidth,
                           rowBytes) == 0)
            bottom--;
        *first = top;
        *last = bottom;
        return true;
    }

    void draw() {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        const Letterbox box = letterbox(w, h);
        const SDL_Rect dst{box.x, box.y, box.w, box.h};
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, &dst);
        drawMessages(w, h, box);
        pendingPresent = true;
    }

    // The window's own lines over the scaled picture, laid out and uploaded again only when
    // what is said or the window's size has changed.
    void drawMessages(int w, int h, const Letterbox& box) {
        if (font.glyphs == nullptr) return;
        if (!overlayCurrent || overlayVersion != messages.version() || overlayForW != w ||
            overlayForH != h) {
            overlayCurrent = true;
            overlayVersion = messages.version();
            overlayForW = w;
            overlayForH = h;
            if (overlay != nullptr) SDL_DestroyTexture(overlay);
            overlay = nullptr;
            const std::optional<TextOverlay> text =
                layOutText(messages.lines(), w, h, box, font.width, font.height);
            if (text) {
                const int tw = text->area.w / text->scale, th = text->area.h / text->scale;
                const std::vector<u32> pixels = drawText(*text, font);
                overlay = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                            SDL_TEXTUREACCESS_STATIC, tw, th);
                if (overlay != nullptr) {
                    SDL_SetTextureScaleMode(overlay, SDL_ScaleModeNearest);
                    SDL_UpdateTexture(overlay, nullptr, pixels.data(),
                                      tw * static_cast<int>(sizeof(u32)));
                }
                overlayArea = {text->area.x, text->area.y, text->area.w, text->area.h};
            }
        }
        if (overlay != nullptr) SDL_RenderCopy(renderer, overlay, nullptr, &overlayArea);
    }

    void messagesChanged() {
        const std::string newest = messages.newest();
        SDL_SetWindowTitle(
            window, (std::string(kTitle) + " - " + (newest.empty() ? kKeysHint : newest)).c_str());
        needsDraw = true;
    }

    // Once the steady clock paces the frames, presents must not also wait for a retrace at
    // another rate.
    void followPacing() {
        if (!paced || vsyncOff || pacing.mode() != Pacing::Mode::kSteady) return;
        SDL_RenderSetVSync(renderer, 0);
        vsyncOff = true;
    }
};

WindowPresenter::WindowPresenter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WindowPresenter::~WindowPresenter() = default;

std::unique_ptr<WindowPresenter> WindowPresenter::create(const WindowSettings& settings) {
    auto m = std::make_unique<Impl>();
    m->paced = settings.paced;
    m->drawn = settings.drawn;
    m->font = settings.font;
    SDL_SetMainReady();
    // A click that focuses the window also draws; a full-screen whiteboard stays up when
    // another window takes the focus.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    std::string why;
    if (!startVideo(&why)) cannotOpen(why);
    m->videoStarted = true;

    int scale = std::clamp(settings.scale, 1, 8);
    int w = kCanvasWidth * scale, h = kCanvasHeight * scale;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        while (scale > 1 && (kCanvasWidth * scale > usable.w || kCanvasHeight * scale > usable.h))
            scale--;
        w = kCanvasWidth * scale;
        h = kCanvasHeight * scale;
        if (w > usable.w || h > usable.h) {
            const Letterbox fit = letterbox(usable.w, usable.h);
            w = fit.w;
            h = fit.h;
        }
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    m->window =
        SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (m->window == nullptr) cannotOpen(sdlError());
    watchX11Display(m->window);
    m->renderer = SDL_CreateRenderer(m->window, -1, settings.paced ? SDL_RENDERER_PRESENTVSYNC : 0);
    if (m->renderer == nullptr)
        m->renderer = SDL_CreateRenderer(m->window, -1, SDL_RENDERER_SOFTWARE);
    if (m->renderer == nullptr) cannotOpen("no renderer for it: " + sdlError());
    m->chooseFormat();
    m->makeTexture();
    SDL_SetRenderDrawColor(m->renderer, 0, 0, 0, 255);
    SDL_RenderClear(m->renderer);
    SDL_RenderPresent(m->renderer);
    SDL_AddEventWatch(Impl::watch, m.get());
    m->messagesChanged();
    return std::unique_ptr<WindowPresenter>(new WindowPresenter(std::move(m)));
}

void WindowPresenter::open(const TvMode& mode) {
    Impl& m = *impl_;
    SDL_DisplayMode display{};
    const int index = SDL_GetWindowDisplayIndex(m.window);
    int displayRate = 0;
    if (index >= 0 && SDL_GetCurrentDisplayMode(index, &display) == 0)
        displayRate = display.refresh_rate;
    m.pacing.start(mode.rate, displayRate, m.paced, Clock::now());
    m.followPacing();
    m.needsDraw = true;
}

void WindowPresenter::present(const u16* canvas) {
    Impl& m = *impl_;
    if (m.textureLost) m.makeTexture();
    int first = 0, last = 0;
    const bool changed = m.changedRows(canvas, &first, &last);
    // The window keeps the picture on show, so an unchanged one is not drawn again; while
    // probing the retrace every frame is.
    if (!changed && !m.needsDraw && m.pacing.mode() != Pacing::Mode::kProbe) return;
    if (changed) m.upload(canvas, first, last);
    if (m.drawn) m.draw();
    m.needsDraw = false;
}

void WindowPresenter::waitVSync() {
    Impl& m = *impl_;
    // The frame is over: a lost display ends the session here, as a signal does.
    if (const std::optional<std::string> display = lostX11Display())
        throw ProgramEnd{kExitFailure, "lost the display " + *display +
                                           " (its X server ended); the session ends as it stands"};
    const bool presented = m.pendingPresent;
    if (presented) {
        const Clock::time_point before = Clock::now();
        const Clock::duration cpu = processCpuTime();
        SDL_RenderPresent(m.renderer);
        m.pendingPresent = false;
        m.pacing.presented(before, Clock::now(), processCpuTime() - cpu);
        m.followPacing();
    }
    std::this_thread::sleep_until(m.pacing.frameEnd(Clock::now(), presented));
    m.pacing.frameEnded(Clock::now());
    const unsigned long said = m.messages.version();
    m.messages.expire(Clock::now());
    if (m.messages.version() != said) m.messagesChanged();
}

void WindowPresenter::showStatus(const std::string& text, int seconds) {
    impl_->messages.show(text, seconds, Clock::now());
    impl_->messagesChanged();
}

void WindowPresenter::showKeys(std::vector<std::string> lines) {
    impl_->messages.showKeys(std::move(lines));
    impl_->messagesChanged();
}

std::optional<CanvasPixel> WindowPresenter::canvasPixelUnder(int x, int y) const {
    const Impl& m = *impl_;
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(m.window, &ww, &wh);
    SDL_GetRendererOutputSize(m.renderer, &ow, &oh);
    if (ww <= 0 || wh <= 0 || x < 0 || y < 0 || x >= ww || y >= wh) return std::nullopt;
    // Window coordinates to drawable pixels, which differ on high-density displays.
    const int px = static_cast<int>(std::floor(x * static_cast<double>(ow) / ww));
    const int py = static_cast<int>(std::floor(y * static_cast<double>(oh) / wh));
    return canvasPixelAt(letterbox(ow, oh), px, py);
}

void WindowPresenter::toggleFullscreen() {
    Impl& m = *impl_;
    const bool full = (SDL_GetWindowFlags(m.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(m.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    m.needsDraw = true;
}

bool displayAvailable(std::string* detail) {
    SDL_SetMainReady();
    if (!startVideo(detail)) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    *detail = driver != nullptr ? driver : "unnamed";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

namespace {

std::string windowWhyNot(const CommandLine& line) {
    return line.headless ? ", and --headless asks for none" : "";
}

const OptionMode kWindowMode = {"the window", windowWhyNot};

const OptionSpec kWindowOptionList[] = {
    {.name = "--fullscreen",
     .kind = OptionKind::kFlag,
     .help = "Start in full screen on the current display (F11 switches)",
     .mode = &kWindowMode},
    {.name = "--scale",
     .kind = OptionKind::kWhole,
     .help = "Start the window at 640 x 480 times N, shrunk to fit the display",
     .valueName = "N (1..8, default 2)",
     .low = 1,
     .high = 8,
     .mode = &kWindowMode},
    {.name = "--check-display",
     .kind = OptionKind::kFlag,
     .help = "Say whether a window can be opened here, and exit: 0 if it can, 1 if not",
     .does = "says whether a window can be opened",
     .command = true},
};

const OptionGroup kWindowOptions[] = {{"Window", kWindowOptionList}};

std::optional<int> checkDisplayCommand(const CommandLine& line) {
    if (!line.has("--check-display")) return std::nullopt;
    std::string detail;
    // The answer to a question, so on standard output either way.
    if (!displayAvailable(&detail)) {
        std::cout << "vantrel: no window can be opened here: " << detail << "\n";
        return kExitFailure;
    }
    std::cout << "vantrel: a window can be opened here (SDL's " << detail << " driver)\n";
    return kExitOk;
}

PresenterChoice createWindow(const PresenterContext& context) {
    if (context.commandLine.headless) return {nullptr, nullptr, "--headless asks for no window"};
    WindowSettings settings = windowSettings(context.commandLine);
    settings.font = context.font;
    std::unique_ptr<WindowPresenter> window = WindowPresenter::create(settings);
    CanvasWindow* canvasWindow = window.get();
    return {std::move(window), canvasWindow, {}};
}

}  // namespace

WindowSettings windowSettings(const CommandLine& line) {
    WindowSettings settings;
    settings.fullscreen = line.has("--fullscreen");
    settings.scale = line.number("--scale").value_or(settings.scale);
    return settings;
}

const PresenterBackend kWindowPresenter = {
    .name = "window",
    .description = "the canvas in a window, or full screen on a TV",
    .options = kWindowOptions,
    .command = checkDisplayCommand,
    .create = createWindow,
};

}  // namespace vantrel
