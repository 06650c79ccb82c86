// Writes a 640 x 480 RGB565 canvas as an 8-bit RGB PNG, widening each channel by bit
// replication so that white stays 255 and black 0.
#pragma once

#include <string>

#include "gctypes.h"

namespace vantrel {

constexpr int kCanvasWidth = 640;
constexpr int kCanvasHeight = 480;

// False with a reason in *error when the file cannot be written.
bool writePng(const std::string& path, const u16* canvas, std::string* error);

inline void rgb565ToRgb8(u16 c, u8* rgb) {
    const unsigned r5 = c >> 11, g6 = (c >> 5) & 0x3f, b5 = c & 0x1f;
    rgb[0] = static_cast<u8>(r5 << 3 | r5 >> 2);
    rgb[1] = static_cast<u8>(g6 << 2 | g6 >> 4);
    rgb[2] = static_cast<u8>(b5 << 3 | b5 >> 2);
}

}  // namespace vantrel
