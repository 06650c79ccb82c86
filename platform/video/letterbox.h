// Where the canvas lies in a window: the one thing of video that the window's input needs
// (to find the canvas pixel under the pointer), and the only video header input includes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vantrel {

struct CanvasPixel {
    int x;
    int y;
};

// Where the canvas lies in a drawable area of w x h pixels: as large as fits with 4:3 kept,
// centred.
struct Letterbox {
    int x, y, w, h;
};
Letterbox letterbox(int w, int h);
// The canvas pixel under the drawable pixel (x, y), or nothing over the bars and outside.
std::optional<CanvasPixel> canvasPixelAt(const Letterbox& box, int x, int y);

// A window showing the canvas, as its input sees it.
class CanvasWindow {
   public:
    virtual ~CanvasWindow() = default;
    // The canvas pixel under the point (x, y) of the window, in the window coordinates its
    // mouse events use; nothing over the bars and outside.
    virtual std::optional<CanvasPixel> canvasPixelUnder(int x, int y) const = 0;
    virtual void toggleFullscreen() = 0;
    // Lines shown in the window, around the picture, until replaced; none when empty (the
    // key table, which the input knows and the window does not).
    virtual void showKeys(std::vector<std::string> lines) = 0;
};

}  // namespace vantrel
