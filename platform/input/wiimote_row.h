// The real Remotes' row (input/backends.cpp lists it).
#pragma once

#include <memory>

#include "input/source.h"
#include "input/wiimote_backend.h"

namespace vantrel {

// The Remotes the backend finds, as the row offers them: waiting when none is there yet;
// with a window and exactly one, that one is the camera (channel 1) and the keyboard plays
// Remote #1 beside it.
InputChoice chooseRealRemotes(std::unique_ptr<WiimoteBackend> backend, const InputContext& context);

extern const InputBackend kWiimoteInput;

}  // namespace vantrel
