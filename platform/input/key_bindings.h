// The window's keys and what each stands for: the one table that the window input, the help
// text, the window's own key table and the documents' follow (a test holds the documents to
// it).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "gctypes.h"

namespace vantrel {

enum class KeyAction {
    kRemoteButton,  // a button of Remote #1 (value: WPAD_BUTTON_* bits)
    kPadStart,      // Start on the GameCube pad
    kRemoteSwitch,  // switch a simulated Remote off and on (value: its channel)
    kFullscreen,
    kPen,  // the left mouse button: the pen, lit where the pointer is
    // Buttons 1 and 2 of whichever Remote is in the hand, whoever plays it (see
    // lesson/lesson_input.h): save the board, back to the last calibration.
    kSave,
    kResume,
    kShowKeys,  // the key table in the window, on and off
};

struct KeyBinding {
    const char* keys;     // as the help and docs/using.md name them
    const char* meaning;  // likewise
    KeyAction action;
    u32 value;
    std::array<s32, 3> keycodes;  // SDL key codes; 0 ends the list
    bool withCtrl = false;        // only together with a Ctrl key
};

extern const KeyBinding kKeyBindings[];
extern const size_t kKeyBindingCount;

// The binding of an SDL key code pressed with or without Ctrl, or null. A binding without Ctrl
// takes the key either way.
const KeyBinding* bindingForKey(s32 sdlKeycode, bool ctrl = false);
// The Remote #1 button a key stands for (WPAD_BUTTON_* bits), 0 for any other key.
u32 remoteButtonForKey(s32 sdlKeycode);
// The keys as --help lists them, one line each.
std::string keyHelp();
// The keys as the window shows them on request: a heading, then one line a binding.
std::vector<std::string> keyTable();

}  // namespace vantrel
