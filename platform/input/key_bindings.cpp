/*
 * Keeps the window's keys in one table that the lookups and both help texts read, so a new row
 * takes effect and is documented at once. A lookup goes down the table and takes the first row
 * that fits, so a key listed twice would go to the earlier one.
 */
#include "input/key_bindings.h"

#include <SDL_keycode.h>

#include <cstring>

#include "wpad.h"

namespace vantrel {

// The number after the action depends on it: a button mask for kRemoteButton, the Remote counted
// from 0 for kRemoteSwitch, and 0 for the others. The mouse button's row has no keycodes and is
// there for the help texts.
const KeyBinding kKeyBindings[] = {
    {"A or Enter",
     "A on Remote #1",
     KeyAction::kRemoteButton,
     WPAD_BUTTON_A,
     {SDLK_a, SDLK_RETURN, SDLK_KP_ENTER}},
    {"B or Backspace",
     "B on Remote #1",
     KeyAction::kRemoteButton,
     WPAD_BUTTON_B,
     {SDLK_b, SDLK_BACKSPACE}},
    {"H or Home",
     "HOME on Remote #1 (quit)",
     KeyAction::kRemoteButton,
     WPAD_BUTTON_HOME,
     {SDLK_h, SDLK_HOME}},
    {"+ or = (and keypad +)",
     "+ on Remote #1 (swap the Remotes' roles)",
     KeyAction::kRemoteButton,
     WPAD_BUTTON_PLUS,
     {SDLK_PLUS, SDLK_EQUALS, SDLK_KP_PLUS}},
    {"- (and keypad -)",
     "- on Remote #1 (swap the Remotes' roles)",
     KeyAction::kRemoteButton,
     WPAD_BUTTON_MINUS,
     {SDLK_MINUS, SDLK_KP_MINUS}},
    {"1 (and keypad 1)",
     "1 on Remote #1 (save the board as a picture)",
     KeyAction::kRemoteButton,
     WPAD_BUTTON_1,
     {SDLK_1, SDLK_KP_1}},
    {"2 (and keypad 2)",
     "2 on Remote #1 (on the title screen: back to the last calibration)",
     KeyAction::kRemoteButton,
     WPAD_BUTTON_2,
     {SDLK_2, SDLK_KP_2}},
    {"Ctrl+S",
     "save the board as a picture, whoever plays the Remotes",
     KeyAction::kSave,
     0,
     {SDLK_s},
     true},
    {"C",
     "on the title screen: back to the last calibration, whoever plays the Remotes",
     KeyAction::kResume,
     0,
     {SDLK_c}},
    {"Escape, or Start on a game controller",
     "Start on the GameCube pad (quit)",
     KeyAction::kPadStart,
     0,
     {SDLK_ESCAPE}},
    {"left mouse button",
     "the pen, lit where the pointer is on the canvas",
     KeyAction::kPen,
     0,
     {}},
    {"F1",
     "switch Remote #1 off and on (to see \"Please connect Wiimote #1.\")",
     KeyAction::kRemoteSwitch,
     0,
     {SDLK_F1}},
    {"F2",
     "switch Remote #2 off and on (to see \"Please connect Wiimote #2.\")",
     KeyAction::kRemoteSwitch,
     1,
     {SDLK_F2}},
    {"F11", "full screen on and off", KeyAction::kFullscreen, 0, {SDLK_F11}},
    // Wherever the layout puts '?': the window input also takes it as typed text.
    {"? (or /)",
     "these keys in the window, until pressed again",
     KeyAction::kShowKeys,
     0,
     {SDLK_QUESTION, SDLK_SLASH}},
};
const size_t kKeyBindingCount = std::size(kKeyBindings);

const KeyBinding* bindingForKey(s32 sdlKeycode, bool ctrl) {
    // Unused keycode slots hold 0, so without this check an unknown key would match the first row
    // with a free slot.
    if (sdlKeycode == 0) return nullptr;
    for (const KeyBinding& b : kKeyBindings) {
        // Ctrl is required only where a row asks for it and is ignored elsewhere: S alone finds
        // nothing, while Ctrl+A still finds A.
        if (b.withCtrl && !ctrl) continue;
        for (s32 key : b.keycodes)
            if (key == sdlKeycode) return &b;
    }
    return nullptr;
}

u32 remoteButtonForKey(s32 sdlKeycode) {
    const KeyBinding* b = bindingForKey(sdlKeycode);
    // The action must be checked before the value is used: F2 carries 1 as a Remote's index, which
    // would otherwise pass for a button mask.
    return b != nullptr && b->action == KeyAction::kRemoteButton ? b->value : 0;
}

std::string keyHelp() {
    constexpr size_t kColumn = 26;  // where the meanings start; longer keys get a line of their own
    std::string out;
    for (const KeyBinding& b : kKeyBindings) {
        std::string line = std::string("  ") + b.keys;
        // At least two spaces must remain before the meaning. "A or Enter" makes a line of 12
        // characters and is padded to 26, while the Escape row is too long and its meaning goes on
        // the next line.
        if (line.size() + 2 > kColumn) {
            out += line + "\n";
            line.clear();
        }
        line.resize(kColumn, ' ');
        out += line + b.meaning + "\n";
    }
    return out;
}

// Gives one unpadded entry per binding after the heading, leaving the layout to whoever draws it.
std::vector<std::string> keyTable() {
    std::vector<std::string> lines{"Keys (? again hides them):"};
    for (const KeyBinding& b : kKeyBindings)
        lines.push_back(std::string(b.keys) + ": " + b.meaning);
    return lines;
}

}  // namespace vantrel
