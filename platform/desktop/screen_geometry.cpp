#include "desktop/screen_geometry.h"

#include <charconv>

namespace vantrel {

namespace {

constexpr int kMostPixels = 32767;  // the drawing's coordinates are 16-bit

// The digits from `text` at `*at` as a number from `low` to the most; false when there are
// none, or it is out of range. *at goes past them.
bool number(const std::string& text, size_t* at, int low, int* out) {
    const char* begin = text.data() + *at;
    const char* end = text.data() + text.size();
    if (begin == end || *begin < '0' || *begin > '9') return false;
    const auto [stop, ec] = std::from_chars(begin, end, *out);
    if (ec != std::errc{} || *out < low || *out > kMostPixels) return false;
    *at = static_cast<size_t>(stop - text.data());
    return true;
}

}  // namespace

std::string parseScreenGeometry(const std::string& text, ScreenGeometry* out) {
    const std::string wrong = "'" + text +
                              "' is not WxH or WxH+X+Y (pixels: a width and a height of 1 to "
                              "32767, a place of 0 to 32767)";
    ScreenGeometry g;
    size_t at = 0;
    if (!number(text, &at, 1, &g.width) || at == text.size() || text[at++] != 'x' ||
        !number(text, &at, 1, &g.height))
        return wrong;
    if (at < text.size()) {
        if (text[at++] != '+' || !number(text, &at, 0, &g.x) || at == text.size() ||
            text[at++] != '+' || !number(text, &at, 0, &g.y) || at != text.size())
            return wrong;
    }
    *out = g;
    return {};
}

}  // namespace vantrel
