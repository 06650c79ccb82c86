// One frame's view of the controllers, as every input source delivers it.
#pragma once

#include "input/buttons.h"
#include "pad.h"
#include "wpad.h"

namespace vantrel {

constexpr int kRemotes = 4;

struct RemoteState {
    bool connected = false;
    u32 buttons = 0;     // held, as WPAD_BUTTON_* bits
    vec3b_t accel{};     // raw bytes; (0, 0, 0) reads as absent to the pen tracker
    ir_dot_t dots[4]{};  // camera slots; x = y = 0 is an empty slot
};

struct Sample {
    RemoteState remotes[kRemotes];
    u16 padButtons = 0;  // held, as PAD_BUTTON_* bits, port 0
};

// The accelerometer of a connected Remote lying still, face up.
constexpr vec3b_t kAccelAtRest = {128, 128, 154};

bool operator==(const RemoteState& a, const RemoteState& b);
inline bool operator==(const Sample& a, const Sample& b) {
    for (int i = 0; i < kRemotes; i++)
        if (!(a.remotes[i] == b.remotes[i])) return false;
    return a.padButtons == b.padButtons;
}

}  // namespace vantrel
