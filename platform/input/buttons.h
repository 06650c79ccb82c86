// The Remote's buttons by name: the one table that the script loader, the recorder and the
// help text read, in the order they list them.
#pragma once

#include <string>
#include <string_view>

#include "wpad.h"

namespace vantrel {

struct ButtonName {
    std::string_view name;  // as scripts write it; read without regard to case
    u32 mask;               // WPAD_BUTTON_* bits
};

inline constexpr ButtonName kRemoteButtonNames[] = {
    {"A", WPAD_BUTTON_A},       {"B", WPAD_BUTTON_B},         {"HOME", WPAD_BUTTON_HOME},
    {"PLUS", WPAD_BUTTON_PLUS}, {"MINUS", WPAD_BUTTON_MINUS}, {"ONE", WPAD_BUTTON_1},
    {"TWO", WPAD_BUTTON_2},
};

// The buttons a source can report; the others are read from devices and ignored.
inline constexpr u32 kRemoteButtons = [] {
    u32 all = 0;
    for (const ButtonName& b : kRemoteButtonNames) all |= b.mask;
    return all;
}();

// "A, B, HOME, PLUS, MINUS, ONE or TWO", for messages and help.
inline std::string buttonNameList() {
    std::string out;
    constexpr size_t n = std::size(kRemoteButtonNames);
    for (size_t i = 0; i < n; i++) {
        out += kRemoteButtonNames[i].name;
        if (i + 2 < n)
            out += ", ";
        else if (i + 1 < n)
            out += " or ";
    }
    return out;
}

}  // namespace vantrel
