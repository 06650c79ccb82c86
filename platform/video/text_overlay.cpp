#include "video/text_overlay.h"

#include <algorithm>

#include "dimensions.h"

namespace vantrel {

namespace {

constexpr int kMargin = 4;             // glyph pixels between the text and its area's edges
constexpr int kFewestBarColumns = 20;  // a bar narrower than this leaves the text to the strip
constexpr int kIndent = 2;
constexpr u32 kInk = 0xffffffffu;
constexpr u32 kBackground = 0xff000000u;

// Printable ASCII as it is, any other character (a whole UTF-8 sequence) as one '?'.
std::string printable(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xc0) == 0x80) continue;  // the rest of a sequence already said
        out += byte >= ' ' && byte <= '~' ? c : '?';
    }
    return out;
}

struct Region {
    TextArea area;
    bool bottomAligned;  // the text sits at the region's bottom, else at its top
    bool overPicture;
};

// The lines at `scale` in `region`, if they fit without losing any.
std::optional<TextOverlay> fitted(const std::vector<std::string>& lines, const Region& region,
                                  int scale, int glyphWidth, int glyphHeight, int fewestColumns) {
    const int texWidth = region.area.w / scale;
    const int columns = (texWidth - 2 * kMargin) / glyphWidth;
    if (columns < fewestColumns) return std::nullopt;
    std::vector<std::string> rows = wrapText(lines, columns);
    const int texHeight = static_cast<int>(rows.size()) * glyphHeight + 2 * kMargin;
    if (texHeight * scale > region.area.h) return std::nullopt;
    TextOverlay overlay;
    overlay.scale = scale;
    overlay.rows = std::move(rows);
    overlay.overPicture = region.overPicture;
    const int y =
        region.bottomAligned ? region.area.y + region.area.h - texHeight * scale : region.area.y;
    overlay.area = {region.area.x, y, texWidth * scale, texHeight * scale};
    return overlay;
}

}  // namespace

std::vector<std::string> wrapText(const std::vector<std::string>& lines, int columns) {
    const size_t room = static_cast<size_t>(std::max(columns, kIndent + 1));
    const std::string indent(kIndent, ' ');
    std::vector<std::string> rows;
    for (const std::string& given : lines) {
        const std::string line = printable(given);
        std::string row;
        size_t start = 0;  // where the row's words begin
        const auto next = [&] {
            rows.push_back(row);
            row = indent;
            start = indent.size();
        };
        size_t at = 0;
        while (at < line.size()) {
            size_t end = line.find(' ', at);
            if (end == std::string::npos) end = line.size();
            std::string word = line.substr(at, end - at);
            at = end + 1;
            if (word.empty()) continue;
            // A word that fits a row of its own goes to the next row when it does not fit
            // this one; a longer one begins here.
            const bool fitsARow = word.size() <= room - indent.size();
            if (row.size() > start && row.size() + 1 + word.size() > room &&
                (fitsARow || row.size() + 2 > room))
                next();
            if (row.size() > start) row += ' ';
            while (row.size() + word.size() > room) {
                size_t take = room - row.size();
                // Cut after a '-' or '/' where there is one: names break at their parts.
                const size_t part = word.find_last_of("-/", take - 1);
                if (part != std::string::npos) take = part + 1;
                row += word.substr(0, take);
                word.erase(0, take);
                next();
            }
            row += word;
        }
        rows.push_back(row);
    }
    return rows;
}

std::optional<TextOverlay> layOutText(const std::vector<std::string>& lines, int w, int h,
                                      const Letterbox& box, int glyphWidth, int glyphHeight) {
    if (lines.empty() || glyphWidth <= 0 || glyphHeight <= 0 || box.w <= 0 || box.h <= 0)
        return std::nullopt;
    // As large as the picture's own scale, and never below one window pixel a glyph pixel.
    const int largest = std::max(1, box.h / kCanvasHeight);
    std::vector<Region> bars;
    const int below = box.y + box.h;
    if (h - below > 0) bars.push_back({{0, below, w, h - below}, false, false});
    const int right = box.x + box.w;
    if (w - right > 0) bars.push_back({{right, 0, w - right, h}, true, false});
    for (const Region& bar : bars)
        for (int scale = largest; scale >= 1; scale--)
            if (auto o = fitted(lines, bar, scale, glyphWidth, glyphHeight, kFewestBarColumns))
                return o;
    const Region strip{{box.x, box.y, box.w, box.h}, true, true};
    for (int scale = largest; scale >= 1; scale--)
        if (auto o = fitted(lines, strip, scale, glyphWidth, glyphHeight, 1)) return o;
    // Not even at the smallest: the newest lines, as many as fit.
    std::vector<std::string> newest = lines;
    while (!newest.empty()) {
        newest.erase(newest.begin());
        if (auto o = fitted(newest, strip, 1, glyphWidth, glyphHeight, 1)) return o;
    }
    return std::nullopt;
}

std::vector<u32> drawText(const TextOverlay& overlay, const GlyphTable& font) {
    const int width = overlay.area.w / overlay.scale;
    const int height = overlay.area.h / overlay.scale;
    std::vector<u32> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), kBackground);
    if (font.glyphs == nullptr) return pixels;
    for (size_t r = 0; r < overlay.rows.size(); r++) {
        const std::string& row = overlay.rows[r];
        const int top = kMargin + static_cast<int>(r) * font.height;
        for (size_t k = 0; k < row.size(); k++) {
            const int glyph = static_cast<unsigned char>(row[k]) - 1;
            if (glyph < 0 || glyph >= font.count) continue;
            const int left = kMargin + static_cast<int>(k) * font.width;
            const u16* art = font.glyphs + static_cast<size_t>(glyph) *
                                               static_cast<size_t>(font.width * font.height);
            for (int y = 0; y < font.height && top + y < height; y++)
                for (int x = 0; x < font.width && left + x < width; x++)
                    if (art[y * font.width + x] == 0x0000)
                        pixels[static_cast<size_t>(top + y) * static_cast<size_t>(width) +
                               static_cast<size_t>(left + x)] = kInk;
        }
    }
    return pixels;
}

}  // namespace vantrel
