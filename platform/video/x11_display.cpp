#include "video/x11_display.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace vantrel {

namespace {

Display* watched = nullptr;
std::string watchedName;
bool lost = false;

// Said by the program in its own words, so Xlib's own line is left out.
extern "C" int onIoError(Display*) {
    return 0;
}

// Returning, rather than exiting, leaves the connection marked broken: Xlib's calls on it
// return at once from then on.
extern "C" void onIoErrorExit(Display* display, void*) {
    if (display == watched) lost = true;
}

}  // namespace

void watchX11Display(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    watched = info.info.x11.display;
    const char* name = DisplayString(watched);
    watchedName = name != nullptr ? name : "";
    lost = false;
    XSetIOErrorHandler(onIoError);
    XSetIOErrorExitHandler(watched, onIoErrorExit, nullptr);
}

std::optional<std::string> lostX11Display() {
    if (!lost) return std::nullopt;
    return watchedName;
}

}  // namespace vantrel
