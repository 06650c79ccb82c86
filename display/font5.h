// The 9 x 16 text font: the 256 glyphs of code page 437 in the style of VGA text mode.
// Glyph g stands for the character code g + 1 (code 0 ends a string); every entry is
// 0xffff (paper) or 0x0000 (ink).
#pragma once

#include "gctypes.h"

extern const u16 (&font5)[36864];
extern const int font5_char_width;
extern const int font5_char_high;
