#include "video/window.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <thread>

#include "pad.h"
#include "program_end.h"
#include "video/frame_clock.h"
#include "video/png.h"

namespace vantrel {

Letterbox letterbox(int w, int h) {
    Letterbox box{0, 0, w, h};
    if (w <= 0 || h <= 0) return {0, 0, 0, 0};
    if (static_cast<long>(w) * 3 >= static_cast<long>(h) * 4)
        box.w = static_cast<int>(static_cast<long>(h) * 4 / 3);
    else
        box.h = static_cast<int>(static_cast<long>(w) * 3 / 4);
    box.x = (w - box.w) / 2;
    box.y = (h - box.h) / 2;
    return box;
}

std::optional<CanvasPixel> canvasPixelAt(const Letterbox& box, int x, int y) {
    if (box.w <= 0 || box.h <= 0) return std::nullopt;
    // The pixel's centre, scaled the way the picture is sampled.
    const double cx = std::floor((x - box.x + 0.5) * kCanvasWidth / box.w);
    const double cy = std::floor((y - box.y + 0.5) * kCanvasHeight / box.h);
    if (cx < 0 || cx >= kCanvasWidth || cy < 0 || cy >= kCanvasHeight) return std::nullopt;
    return CanvasPixel{static_cast<int>(cx), static_cast<int>(cy)};
}

namespace {

using Clock = std::chrono::steady_clock;

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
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
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        *why = sdlError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver != nullptr ? driver : "";
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if ((name == "offscreen" || name == "dummy") &&
        (asked == nullptr || std::string(asked).find(name) == std::string::npos)) {
        SDL_Quit();
        *why = "SDL found no display, only its " + name +
               " driver started (is DISPLAY or WAYLAND_DISPLAY set?)";
        return false;
    }
    return true;
}

// How waitVSync keeps time. It starts by watching a few presents: if they wait for the
// display's retrace at about the TV mode's rate, the retrace paces the loop; otherwise a
// steady clock does.
enum class Pacing { Probe, Vsync, Steady };

constexpr int kProbeSkip = 2;  // the first presents, while the window maps, say nothing
constexpr int kProbeFrames = 12;

}  // namespace

struct WindowPresenter::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool sdlStarted = false;
    bool paced = true;

    // Presentation.
    std::vector<u16> shown;  // the picture last drawn into the window
    bool needsDraw = true;   // the window must be drawn again even if the picture is the same
    bool pendingPresent = false;

    // Pacing.
    Pacing pacing = Pacing::Probe;
    FrameClock clock;
    Clock::time_point lastReturn{};
    int probed = 0;
    int probeVsyncLike = 0;

    // Input, as events leave it.
    WindowInput input;
    std::deque<SDL_Event> events;  // taken from SDL, not yet applied
    std::vector<s32> keysDown;
    bool mouseDown = false;
    bool mouseInside = false;
    int mouseX = 0, mouseY = 0;  // window coordinates
    bool escapeDown = false;
    std::map<SDL_JoystickID, SDL_GameController*> pads;
    std::map<SDL_JoystickID, bool> padStartDown;

    ~Impl() {
        for (auto& [id, pad] : pads) SDL_GameControllerClose(pad);
        if (texture != nullptr) SDL_DestroyTexture(texture);
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
        if (window != nullptr) SDL_DestroyWindow(window);
        if (sdlStarted) SDL_Quit();
    }

    void makeTexture() {
        if (texture != nullptr) SDL_DestroyTexture(texture);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                    kCanvasWidth, kCanvasHeight);
        if (texture == nullptr) cannotOpen("no texture for the canvas: " + sdlError());
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        needsDraw = true;
    }

    void draw(const u16* canvas) {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        const Letterbox box = letterbox(w, h);
        const SDL_Rect dst{box.x, box.y, box.w, box.h};
        SDL_UpdateTexture(texture, nullptr, canvas, kCanvasWidth * static_cast<int>(sizeof(u16)));
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, &dst);
        pendingPresent = true;
    }

    void useSteadyClock() {
        pacing = Pacing::Steady;
        // Presents must not also wait for a retrace at another rate.
        SDL_RenderSetVSync(renderer, 0);
    }

    // One present watched while probing: did it wait for a retrace about a period after the
    // last frame, without spending the time computing?
    void probe(Clock::duration interval, Clock::duration wall, double cpuSeconds) {
        if (++probed <= kProbeSkip) return;
        const double p = std::chrono::duration<double>(clock.period()).count();
        const double i = std::chrono::duration<double>(interval).count();
        const double waited = std::chrono::duration<double>(wall).count();
        if (i > 0.75 * p && i < 1.3 * p && cpuSeconds < 0.5 * waited) probeVsyncLike++;
        if (probed < kProbeSkip + kProbeFrames) return;
        if (probeVsyncLike >= kProbeFrames * 3 / 4)
            pacing = Pacing::Vsync;
        else
            useSteadyClock();
    }

    void pace(bool presented) {
        Clock::time_point now = Clock::now();
        if (pacing != Pacing::Steady && presented) {
            // The present waited for the retrace, unless it came back within half a frame (a
            // hidden window, a driver that ignores vsync): then the frame is slept out.
            if (now - lastReturn < clock.period() / 2) {
                std::this_thread::sleep_until(lastReturn + clock.period());
                now = Clock::now();
            }
            clock.restartFrom(now);
            return;
        }
        clock.wait();
    }

    std::optional<CanvasPixel> mouseOnCanvas() const {
        if (!mouseInside && !mouseDown) return std::nullopt;
        int ww = 0, wh = 0, ow = 0, oh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GetRendererOutputSize(renderer, &ow, &oh);
        if (ww <= 0 || wh <= 0) return std::nullopt;
        // Window coordinates to drawable pixels, which differ on high-density displays.
        const int px = static_cast<int>(std::floor(mouseX * static_cast<double>(ow) / ww));
        const int py = static_cast<int>(std::floor(mouseY * static_cast<double>(oh) / wh));
        if (mouseX < 0 || mouseY < 0 || mouseX >= ww || mouseY >= wh) return std::nullopt;
        return canvasPixelAt(letterbox(ow, oh), px, py);
    }

    void toggleFullscreen() {
        const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        needsDraw = true;
    }

    void keyDown(const SDL_KeyboardEvent& e) {
        if (e.repeat != 0) return;
        const s32 key = e.keysym.sym;
        switch (key) {
            case SDLK_F1:
                input.remoteOn[0] = !input.remoteOn[0];
                return;
            case SDLK_F2:
                input.remoteOn[1] = !input.remoteOn[1];
                return;
            case SDLK_F11:
                toggleFullscreen();
                return;
            case SDLK_ESCAPE:
                escapeDown = true;
                return;
            default:
                break;
        }
        if (std::find(keysDown.begin(), keysDown.end(), key) == keysDown.end())
            keysDown.push_back(key);
    }

    void keyUp(const SDL_KeyboardEvent& e) {
        const s32 key = e.keysym.sym;
        if (key == SDLK_ESCAPE) escapeDown = false;
        keysDown.erase(std::remove(keysDown.begin(), keysDown.end(), key), keysDown.end());
    }

    void windowEvent(const SDL_WindowEvent& e) {
        switch (e.event) {
            case SDL_WINDOWEVENT_CLOSE:
                throw ProgramEnd{kExitOk, ""};
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN:
                needsDraw = true;
                break;
            case SDL_WINDOWEVENT_ENTER:
                mouseInside = true;
                break;
            case SDL_WINDOWEVENT_LEAVE:
                mouseInside = false;
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                // Keys let go elsewhere never come back up here.
                keysDown.clear();
                escapeDown = false;
                break;
            default:
                break;
        }
    }

    void controllerEvent(const SDL_Event& e) {
        switch (e.type) {
            case SDL_CONTROLLERDEVICEADDED:
                if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                    const SDL_JoystickID id =
                        SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
                    if (pads.count(id) != 0)
                        SDL_GameControllerClose(pad);  // already open: drop the extra reference
                    else
                        pads[id] = pad;
                }
                break;
            case SDL_CONTROLLERDEVICEREMOVED: {
                const auto it = pads.find(e.cdevice.which);
                if (it != pads.end()) {
                    SDL_GameControllerClose(it->second);
                    pads.erase(it);
                }
                padStartDown.erase(e.cdevice.which);
                break;
            }
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                if (e.cbutton.button == SDL_CONTROLLER_BUTTON_START)
                    padStartDown[e.cbutton.which] = e.type == SDL_CONTROLLERBUTTONDOWN;
                break;
            default:
                break;
        }
    }

    void apply(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                throw ProgramEnd{kExitOk, ""};
            case SDL_WINDOWEVENT:
                windowEvent(e.window);
                break;
            case SDL_KEYDOWN:
                keyDown(e.key);
                break;
            case SDL_KEYUP:
                keyUp(e.key);
                break;
            case SDL_MOUSEMOTION:
                mouseX = e.motion.x;
                mouseY = e.motion.y;
                mouseInside = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                mouseX = e.button.x;
                mouseY = e.button.y;
                if (e.button.button == SDL_BUTTON_LEFT) mouseDown = e.type == SDL_MOUSEBUTTONDOWN;
                break;
            case SDL_RENDER_DEVICE_RESET:
                makeTexture();
                break;
            case SDL_RENDER_TARGETS_RESET:
                needsDraw = true;
                break;
            default:
                controllerEvent(e);
                break;
        }
    }

    // The button or key an event presses or lets go, if any.
    static std::optional<s64> change(const SDL_Event& e) {
        switch (e.type) {
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT) return -1;
                return std::nullopt;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (e.key.repeat != 0) return std::nullopt;
                return static_cast<s64>(e.key.keysym.sym);
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                return (s64{1} << 40) + e.cbutton.which;
            default:
                return std::nullopt;
        }
    }

    // Applies the events since the last frame, but at most one change of each button or key:
    // a click quicker than a frame still shows the pen lit for a frame, and a release followed
    // at once by a new press still shows it dark for one. The rest waits for the next frame.
    void pump() {
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) events.push_back(e);
        std::vector<s64> changed;
        while (!events.empty()) {
            if (const std::optional<s64> c = change(events.front())) {
                if (std::find(changed.begin(), changed.end(), *c) != changed.end()) break;
                changed.push_back(*c);
            }
            const SDL_Event event = events.front();
            events.pop_front();
            apply(event);
        }
        input.mouse = mouseOnCanvas();
        input.leftButton = mouseDown;
        input.keysHeld = keysDown;
        bool start = escapeDown;
        for (const auto& [id, down] : padStartDown) start = start || down;
        input.padStart = start;
    }
};

WindowPresenter::WindowPresenter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WindowPresenter::~WindowPresenter() = default;

std::unique_ptr<WindowPresenter> WindowPresenter::create(const WindowSettings& settings) {
    auto m = std::make_unique<Impl>();
    m->paced = settings.paced;
    SDL_SetMainReady();
    // A click that focuses the window also draws; a full-screen whiteboard stays up when
    // another window takes the focus.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    std::string why;
    if (!startVideo(&why)) cannotOpen(why);
    m->sdlStarted = true;
    // Game controllers only add Start; without them the window works all the same.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);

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
        SDL_CreateWindow("Vantrel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (m->window == nullptr) cannotOpen(sdlError());
    m->renderer = SDL_CreateRenderer(m->window, -1, settings.paced ? SDL_RENDERER_PRESENTVSYNC : 0);
    if (m->renderer == nullptr)
        m->renderer = SDL_CreateRenderer(m->window, -1, SDL_RENDERER_SOFTWARE);
    if (m->renderer == nullptr) cannotOpen("no renderer for it: " + sdlError());
    m->makeTexture();
    SDL_SetRenderDrawColor(m->renderer, 0, 0, 0, 255);
    SDL_RenderClear(m->renderer);
    SDL_RenderPresent(m->renderer);
    return std::unique_ptr<WindowPresenter>(new WindowPresenter(std::move(m)));
}

void WindowPresenter::open(const TvMode& mode) {
    Impl& m = *impl_;
    m.clock.setRate(mode.rate);
    m.pacing = m.paced ? Pacing::Probe : Pacing::Steady;
    m.probed = m.probeVsyncLike = 0;
    SDL_DisplayMode display{};
    const int index = SDL_GetWindowDisplayIndex(m.window);
    // A display that says it runs at another rate cannot pace this mode's frames.
    if (m.paced && index >= 0 && SDL_GetCurrentDisplayMode(index, &display) == 0 &&
        display.refresh_rate > 0 && std::abs(display.refresh_rate - mode.rate) * 10 > mode.rate)
        m.useSteadyClock();
    m.lastReturn = Clock::now();
    m.clock.restartFrom(m.lastReturn);
    m.needsDraw = true;
}

void WindowPresenter::present(const u16* canvas) {
    Impl& m = *impl_;
    const size_t words = static_cast<size_t>(kCanvasWidth) * kCanvasHeight;
    const bool same =
        m.shown.size() == words && std::memcmp(m.shown.data(), canvas, words * sizeof(u16)) == 0;
    // The window keeps the picture on show, so an unchanged one is not drawn again; while
    // probing the retrace every frame is.
    if (same && !m.needsDraw && m.pacing != Pacing::Probe) return;
    m.shown.assign(canvas, canvas + words);
    m.draw(canvas);
    m.needsDraw = false;
}

void WindowPresenter::waitVSync() {
    Impl& m = *impl_;
    const Clock::time_point before = Clock::now();
    const bool presented = m.pendingPresent;
    if (presented) {
        const double cpu = processCpuSeconds();
        SDL_RenderPresent(m.renderer);
        m.pendingPresent = false;
        const Clock::time_point after = Clock::now();
        if (m.paced && m.pacing == Pacing::Probe)
            m.probe(after - m.lastReturn, after - before, processCpuSeconds() - cpu);
    }
    if (m.paced) m.pace(presented);
    m.lastReturn = Clock::now();
    m.pump();
}

const WindowInput& WindowPresenter::input() const {
    return impl_->input;
}

bool displayAvailable(std::string* detail) {
    SDL_SetMainReady();
    if (!startVideo(detail)) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    *detail = driver != nullptr ? driver : "unnamed";
    SDL_Quit();
    return true;
}

WindowPadSource::WindowPadSource(std::unique_ptr<InputSource> remotes, const WindowInput& input)
    : remotes_(std::move(remotes)), input_(input) {}

Sample WindowPadSource::startup() {
    return remotes_->startup();
}

std::optional<Sample> WindowPadSource::next() {
    std::optional<Sample> sample = remotes_->next();
    if (sample && input_.padStart) sample->padButtons |= PAD_BUTTON_START;
    return sample;
}

}  // namespace vantrel
