// The window's own lines of text (its messages and the key table): where they go in the
// window, and their pixels. Never part of the picture: the window draws them over it after
// the picture is scaled, so screenshots, saves and frames never hold them.
//
// Places:      in the black bars when the lines fit there (the bar below the picture, or the
//              one right of it), otherwise in a strip over the picture's bottom edge; as
//              large as the picture's scale allows, smaller rather than wrapped out of room.
// Draws:       white glyphs of the given table on black, one texture pixel per glyph pixel,
//              for the window to scale by a whole number.
// Depends on:  nothing but sizes and the glyph table, so that tests can lay out any window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gctypes.h"
#include "glyph_table.h"
#include "video/letterbox.h"

namespace vantrel {

struct TextArea {
    int x, y, w, h;
};

struct TextOverlay {
    TextArea area{};                // in drawable pixels: the texture scaled by `scale`
    int scale = 1;                  // window pixels a side for each glyph pixel
    std::vector<std::string> rows;  // the lines as wrapped to the area
    bool overPicture = false;       // in the strip over the picture rather than in a bar
};

// Where `lines` go in a drawable area of w x h pixels with the picture at `box`, for glyphs
// of glyphWidth x glyphHeight; nothing when there are no lines or no room at all.
std::optional<TextOverlay> layOutText(const std::vector<std::string>& lines, int w, int h,
                                      const Letterbox& box, int glyphWidth, int glyphHeight);

// The overlay's pixels as 0xAARRGGBB words, area.w / scale by area.h / scale, row by row.
std::vector<u32> drawText(const TextOverlay& overlay, const GlyphTable& font);

// The lines broken at spaces into rows of at most `columns` characters (a longer word is cut),
// the rows after a line's first indented by two; a character outside printable ASCII reads
// as '?'.
std::vector<std::string> wrapText(const std::vector<std::string>& lines, int columns);

}  // namespace vantrel
