// How a canvas word becomes 8-bit colour: each RGB565 channel widened by bit replication, so
// that white stays 255 and black 0. The PNG files and the window show the same colours.
#pragma once

#include "gctypes.h"

namespace vantrel {

inline void rgb565ToRgb8(u16 c, u8* rgb) {
    const unsigned r5 = c >> 11, g6 = (c >> 5) & 0x3f, b5 = c & 0x1f;
    rgb[0] = static_cast<u8>(r5 << 3 | r5 >> 2);
    rgb[1] = static_cast<u8>(g6 << 2 | g6 >> 4);
    rgb[2] = static_cast<u8>(b5 << 3 | b5 >> 2);
}

}  // namespace vantrel
