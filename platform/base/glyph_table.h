// A bitmap font as a table of glyphs: the system's own (watch/system_watch.h), in which the
// window writes its lines too, so that they read like the board's.
#pragma once

#include "gctypes.h"

namespace vantrel {

// Glyph g draws the character code g + 1 (code 0 ends a string); each glyph is `height` rows
// of `width` words, 0x0000 for ink and anything else for paper.
struct GlyphTable {
    const u16* glyphs = nullptr;
    int width = 0;
    int height = 0;
    int count = 0;
};

}  // namespace vantrel
