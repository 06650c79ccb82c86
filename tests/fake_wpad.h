// A stand-in for the Remotes: tests set the record each channel returns.
#pragma once

#include <initializer_list>
#include <utility>

#include "wpad.h"

namespace fake_wpad {
extern WPADData records[4];
extern int reads[4];
void reset();
// A connected Remote with its accelerometer at rest and the given dots in slots 0..3
// (0, 0 for an empty slot).
void connect(int chan, std::initializer_list<std::pair<u32, u32>> dots = {});
}  // namespace fake_wpad
