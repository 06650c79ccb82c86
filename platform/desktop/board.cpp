/*
 * Puts plain functions over the whiteboard code's tracking, calibration and drawing, whose state
 * lives in globals shared with that code. Tracking must be started before Remotes are read, and
 * boardPen() reports the dots of the latest reading. A calibration is started, fed frame by frame
 * until the last point is taken, and checked with boardWarpUsable(); a stored one is loaded
 * straight into the same warp. The calibration screen is drawn small into a block of its own and
 * then enlarged onto the picture.
 */
#include "desktop/board.h"

#include <algorithm>
#include <cmath>

#include "app.h"
#include "dimensions.h"
#include "drawing_target.h"
#include "font5.h"
#include "grrlib.h"

namespace vantrel {

namespace {

constexpr int kLineHeight = 16;
constexpr int kCharWidth = 9;
// Reserves both the width and the height of the camera panel in the block, so it must cover what
// drawCameraPanel() draws.
constexpr int kPanelSize = 129;

// How much the board's drawing is enlarged on this screen, so that it reads as it does on a
// TV: 2 on a 1920 x 1080 screen.
int enlargement(int width, int height) {
    // The smaller of the two whole ratios, so that the enlarged canvas fits both ways. On a screen
    // smaller than the canvas the division gives 0, and max() makes that 1.
    return std::max(1, std::min(width / kCanvasWidth, height / kCanvasHeight));
}

// Copies `block` into `picture` enlarged `times` times, its top-left corner at (x, y); what
// falls outside the picture is left out.
void putEnlarged(const std::vector<u16>& block, int blockWidth, int times, u16* picture, int width,
                 int height, int x, int y) {
    const int blockHeight = static_cast<int>(block.size()) / blockWidth;
    for (int row = 0; row < blockHeight * times; row++) {
        const int py = y + row;
        if (py < 0 || py >= height) continue;
        // Repeats each source row `times` times: at 2, rows 0 and 1 come from row 0, and rows 2
        // and 3 from row 1. Columns work the same way below.
        const u16* from = &block[static_cast<size_t>(row / times * blockWidth)];
        u16* to = picture + static_cast<size_t>(py) * static_cast<size_t>(width);
        for (int column = 0; column < blockWidth * times; column++) {
            const int px = x + column;
            if (px >= 0 && px < width) to[px] = from[column / times];
        }
    }
}

}  // namespace

void boardStartTracking(int cameraChannel) {
    wbwiimotenum = cameraChannel;
    WB_Init(cameraChannel);
    wpads = WB_GetWPADData();
}

void boardReadRemotes() {
    WB_Read();
}

bool boardCameraConnected() {
    return WB_GetStatus() != WB_NOTCONNECTED;
}

void boardStartCalibration() {
    startCalibrationPass();
}

bool boardCalibrationFrame() {
    // Remembered so that the result is true just for the frame that takes the last point, and
    // false again on later frames.
    const int before = numCalibPointsDone;
    calibrationCapture();
    return numCalibPointsDone == numCalibPoints && before < numCalibPoints;
}

int boardTouchesDone() {
    return numCalibPointsDone;
}

std::string boardRefusal() {
    return msg;
}

bool boardWarpUsable() {
    for (int i = 0; i < numCalibPoints; i++) {
        const WBPoint p = WB_Warp(calibPoints2[i]);
        // Each captured touch must land within 0.01 of its target in both directions. Written as a
        // negated "less than" so that a NaN from the warp fails as well.
        if (!(std::fabs(p.u - calibPoints1[i].u) < 0.01 &&
              std::fabs(p.v - calibPoints1[i].v) < 0.01))
            return false;
    }
    return true;
}

void boardKeepCalibration() {
    WB_WarpSetSource(calibPoints2[0], calibPoints2[1], calibPoints2[2], calibPoints2[3]);
    WB_WarpSetDest(calibPoints1[0], calibPoints1[1], calibPoints1[2], calibPoints1[3]);
}

void boardUseCalibration(const StoredCalibration& c) {
    WBPoint touches[4], targets[4];
    for (int i = 0; i < 4; i++) {
        // Stored touches are raw camera positions and must be normalised for the warp; the stored
        // targets are used as they are.
        touches[i] = wiimoteToNorm(
            {static_cast<double>(c.captures[i].x), static_cast<double>(c.captures[i].y)});
        targets[i] = {c.targets[i].u, c.targets[i].v};
    }
    WB_WarpSetSource(touches[0], touches[1], touches[2], touches[3]);
    WB_WarpSetDest(targets[0], targets[1], targets[2], targets[3]);
}

PenReading boardPen() {
    ir_dot_t nsdots[4];
    int numnsdots = 0;
    WB_GetNonStaticDots(nsdots, &numnsdots);
    PenReading reading;
    if (numnsdots == 0) return reading;
    // Set ahead of the two early returns below: several dots, or one that the warp cannot place,
    // both read as kMore without a position. No dot at all leaves the reading at its default.
    reading.seen = PenReading::Seen::kMore;
    if (numnsdots > 1) return reading;
    // The slots hold 32-bit patterns; as positions they are signed.
    const WBPoint camera = {static_cast<double>(static_cast<s32>(nsdots[0].x)),
                            static_cast<double>(static_cast<s32>(nsdots[0].y))};
    const WBPoint p = WB_Warp(wiimoteToNorm(camera));
    if (!std::isfinite(p.u) || !std::isfinite(p.v)) return reading;
    reading.seen = PenReading::Seen::kOne;
    reading.u = p.u;
    reading.v = p.v;
    return reading;
}

void boardDrawCalibration(u16* picture, int width, int height,
                          const std::vector<std::string>& lines) {
    // The text and the camera's view as the board draws them, into a block of their own,
    // which is then shown enlarged in the middle of the screen.
    size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    // Wide enough for the longest line or the panel, whichever is more: 30 characters need 270
    // pixels, while 10 need 90 and get the panel's 129.
    const int blockWidth = std::max(kPanelSize, static_cast<int>(longest) * kCharWidth);
    const int textHeight = static_cast<int>(lines.size()) * kLineHeight;
    // The text, one blank line, then the panel: three lines give 48 + 16 + 129 = 193 pixels.
    const int blockHeight = textHeight + kLineHeight + kPanelSize;
    std::vector<u16> block(static_cast<size_t>(blockWidth) * static_cast<size_t>(blockHeight));
    // Sends the GRRLIB drawing that follows into the block, until the next drawInto().
    drawInto(block.data(), blockWidth, blockHeight);
    GRRLIB_FillScreen(COLOR_WHITE);
    for (size_t i = 0; i < lines.size(); i++)
        GRRLIB_Print(0, static_cast<int>(i) * kLineHeight, kCharWidth, kLineHeight,
                     lines[i].c_str(), font5, COLOR_BLACK, COLOR_WHITE);
    drawCameraPanel(0, textHeight + kLineHeight);

    const int times = enlargement(width, height);
    drawInto(picture, width, height);
    GRRLIB_FillScreen(COLOR_WHITE);
    // Centred: a block 270 wide enlarged twice on a 1920 screen starts at (1920 - 540) / 2 = 690.
    // A block larger than the screen gets a negative corner, and putEnlarged() cuts off what
    // sticks out.
    putEnlarged(block, blockWidth, times, picture, width, height, (width - blockWidth * times) / 2,
                (height - blockHeight * times) / 2);
    // Drawn after the block, so that a target stays visible where they overlap, and at the
    // screen's full size, since these are the places to touch; just the radius is enlarged.
    drawCalibTargets({static_cast<double>(width), static_cast<double>(height)},
                     calibPointRadius * times);
    // Later drawing must go to the canvas again and not into the caller's picture.
    drawIntoCanvas();
}

}  // namespace vantrel
