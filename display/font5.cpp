// Builds the font table at compile time from the glyph art in font5_art_*.inc, one block per
// character code: '#' is ink and '.' is paper. A malformed block, or a code drawn twice or
// not at all, stops the build.
#include "font5.h"

namespace {

constexpr int glyphWidth = 9;
constexpr int glyphHeight = 16;
constexpr int glyphCount = 256;
constexpr u16 ink = 0x0000;
constexpr u16 paper = 0xffff;

struct GlyphArt {
    int code;  // 1..255, and 0x100 for the last glyph, which no code reaches
    const char* rows[glyphHeight];
};

constexpr GlyphArt art[] = {
#include "font5_art_01_1f.inc"
#include "font5_art_20_5f.inc"
#include "font5_art_60_7f.inc"
#include "font5_art_80_af.inc"
#include "font5_art_b0_df.inc"
#include "font5_art_e0_100.inc"
};

struct Table {
    u16 entries[glyphCount * glyphWidth * glyphHeight];
};

constexpr Table buildTable() {
    Table t{};
    bool seen[glyphCount] = {};
    for (const GlyphArt& g : art) {
        const int index = g.code - 1;
        if (index < 0 || index >= glyphCount) throw "glyph art names a code outside 1..0x100";
        if (seen[index]) throw "glyph art draws a code twice";
        seen[index] = true;
        for (int r = 0; r < glyphHeight; r++) {
            const char* row = g.rows[r];
            if (row == nullptr) throw "glyph art has fewer than 16 rows";
            for (int c = 0; c < glyphWidth; c++) {
                if (row[c] != '#' && row[c] != '.') throw "glyph art row is not 9 of '#' and '.'";
                t.entries[(index * glyphHeight + r) * glyphWidth + c] = row[c] == '#' ? ink : paper;
            }
            if (row[glyphWidth] != '\0') throw "glyph art row is longer than 9";
        }
    }
    for (bool s : seen)
        if (!s) throw "glyph art misses a code";
    return t;
}

constexpr Table table = buildTable();

}  // namespace

const u16 (&font5)[36864] = table.entries;
const int font5_char_width = glyphWidth;
const int font5_char_high = glyphHeight;
