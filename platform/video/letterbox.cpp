/*
 * Fits the 4:3 canvas into a drawable area and maps drawable pixels back through that box to
 * canvas pixels.
 */
#include "video/letterbox.h"

#include <cmath>

#include "dimensions.h"

namespace vantrel {

Letterbox letterbox(int w, int h) {
    Letterbox box{0, 0, w, h};
    if (w <= 0 || h <= 0) return {0, 0, 0, 0};
    // At least as wide as 4:3 keeps the full height: 1920 x 1080 gives w = 1440 and x = 240.
    if (static_cast<long>(w) * 3 >= static_cast<long>(h) * 4)
        box.w = static_cast<int>(static_cast<long>(h) * 4 / 3);
    else
        box.h = static_cast<int>(static_cast<long>(w) * 3 / 4);
    box.x = (w - box.w) / 2;
    box.y = (h - box.h) / 2;
    return box;
}

std::optional<CanvasPixel> canvasPixelAt(const Letterbox& box, int x, int y) {
    if (box.w <= 0 || box.h <= 0) return std::nullopt;
    // The pixel's centre, scaled the way the picture is sampled.
    const double cx = std::floor((x - box.x + 0.5) * kCanvasWidth / box.w);
    const double cy = std::floor((y - box.y + 0.5) * kCanvasHeight / box.h);
    // Floor puts a pixel just left of the box at -1, rejected here; truncation would make it
    // column 0.
    if (cx < 0 || cx >= kCanvasWidth || cy < 0 || cy >= kCanvasHeight) return std::nullopt;
    return CanvasPixel{static_cast<int>(cx), static_cast<int>(cy)};
}

}  // namespace vantrel
