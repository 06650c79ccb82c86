#include "input/window_input.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "input/key_bindings.h"

namespace vantrel {

namespace {

class PadSource : public InputSource {
   public:
    explicit PadSource(WindowInput& input) : input_(input) {}
    Sample startup() override { return Sample{}; }
    std::optional<Sample> next() override {
        if (!input_.pump()) return std::nullopt;
        Sample s;
        if (input_.state().padStart) s.padButtons = PAD_BUTTON_START;
        return s;
    }

   private:
    WindowInput& input_;
};

// The button or key an event presses or lets go, if any.
std::optional<s64> change(const SDL_Event& e) {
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

}  // namespace

WindowInput::WindowInput() = default;

WindowInput::~WindowInput() {
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
    if (controllersStarted_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void WindowInput::attach(CanvasWindow* window) {
    window_ = window;
    // Game controllers only add Start; without them the window works all the same.
    if (!controllersStarted_) {
        // Signals end the session through the program's own handlers, not as SDL_QUIT.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        controllersStarted_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    }
}

std::unique_ptr<InputSource> WindowInput::padSource() {
    return std::make_unique<PadSource>(*this);
}

void WindowInput::toggleKeyTable() {
    keysShown_ = !keysShown_;
    if (window_ != nullptr) window_->showKeys(keysShown_ ? keyTable() : std::vector<std::string>{});
}

void WindowInput::keyDown(s32 key, bool repeat, bool ctrl) {
    const KeyBinding* b = bindingForKey(key, ctrl);
    // The '?' typed after this press: the key table's own key has toggled it already, and a
    // held key's repeats toggle nothing.
    typedMayToggle_ = !repeat && (b == nullptr || b->action != KeyAction::kShowKeys);
    if (repeat) return;
    if (b != nullptr) {
        switch (b->action) {
            case KeyAction::kRemoteSwitch:
                state_.remoteOn[b->value] = !state_.remoteOn[b->value];
                return;
            case KeyAction::kFullscreen:
                if (window_ != nullptr) window_->toggleFullscreen();
                return;
            case KeyAction::kPadStart:
                escapeDown_ = true;
                return;
            case KeyAction::kSave:
                saveDown_ = true;
                return;
            case KeyAction::kResume:
                resumeDown_ = true;
                return;
            case KeyAction::kShowKeys:
                toggleKeyTable();
                return;
            case KeyAction::kRemoteButton:
            case KeyAction::kPen:
                break;
        }
    }
    if (std::find(keysDown_.begin(), keysDown_.end(), key) == keysDown_.end())
        keysDown_.push_back(key);
}

void WindowInput::keyUp(s32 key) {
    // Ctrl may have been let go first.
    if (const KeyBinding* b = bindingForKey(key, true)) {
        if (b->action == KeyAction::kPadStart) escapeDown_ = false;
        if (b->action == KeyAction::kSave) saveDown_ = false;
        if (b->action == KeyAction::kResume) resumeDown_ = false;
    }
    keysDown_.erase(std::remove(keysDown_.begin(), keysDown_.end(), key), keysDown_.end());
}

void WindowInput::apply(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            closed_ = true;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    closed_ = true;
                    break;
                case SDL_WINDOWEVENT_ENTER:
                    mouseInside_ = true;
                    break;
                case SDL_WINDOWEVENT_LEAVE:
                    mouseInside_ = false;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Keys let go elsewhere never come back up here.
                    keysDown_.clear();
                    escapeDown_ = saveDown_ = resumeDown_ = false;
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN:
            keyDown(e.key.keysym.sym, e.key.repeat != 0, (e.key.keysym.mod & KMOD_CTRL) != 0);
            break;
        case SDL_KEYUP:
            keyUp(e.key.keysym.sym);
            break;
        case SDL_TEXTINPUT:
            // '?' where the layout puts it on a key of its own, not the one of the bindings.
            if (std::strcmp(e.text.text, "?") == 0 && typedMayToggle_) toggleKeyTable();
            typedMayToggle_ = false;
            break;
        case SDL_MOUSEMOTION:
            mouseX_ = e.motion.x;
            mouseY_ = e.motion.y;
            mouseInside_ = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            mouseX_ = e.button.x;
            mouseY_ = e.button.y;
            if (e.button.button == SDL_BUTTON_LEFT) mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
            break;
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                const SDL_JoystickID id =
                    SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
                if (pads_.count(id) != 0)
                    SDL_GameControllerClose(pad);  // already open: drop the extra reference
                else
                    pads_[id] = pad;
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED: {
            const auto it = pads_.find(e.cdevice.which);
            if (it != pads_.end()) {
                SDL_GameControllerClose(it->second);
                pads_.erase(it);
            }
            padStartDown_.erase(e.cdevice.which);
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (e.cbutton.button == SDL_CONTROLLER_BUTTON_START)
                padStartDown_[e.cbutton.which] = e.type == SDL_CONTROLLERBUTTONDOWN;
            break;
        default:
            break;
    }
}

// Applies the events since the last frame, but at most one change of each button or key: a
// click quicker than a frame still shows the pen lit for a frame, and a release followed at
// once by a new press still shows it dark for one. The rest waits for the next frame.
bool WindowInput::pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) queued_.push_back(e);
    std::vector<s64> changed;
    size_t applied = 0;
    for (; applied < queued_.size() && !closed_; applied++) {
        if (const std::optional<s64> c = change(queued_[applied])) {
            if (std::find(changed.begin(), changed.end(), *c) != changed.end()) break;
            changed.push_back(*c);
        }
        apply(queued_[applied]);
    }
    queued_.erase(queued_.begin(), queued_.begin() + static_cast<long>(applied));
    state_.mouse = (mouseInside_ || mouseDown_) && window_ != nullptr
                       ? window_->canvasPixelUnder(mouseX_, mouseY_)
                       : std::nullopt;
    state_.leftButton = mouseDown_;
    state_.keysHeld = keysDown_;
    bool start = escapeDown_;
    for (const auto& [id, down] : padStartDown_) start = start || down;
    state_.padStart = start;
    state_.save = saveDown_;
    state_.resume = resumeDown_;
    return !closed_;
}

}  // namespace vantrel
