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

constexpr int kTextWidth = 60 * 9;  // the longest line the screen prints, in pixels
constexpr int kLineHeight = 16;
constexpr int kPanelSize = 129;

// The board's marks, grown with the screen so that they show as they do on the TV.
int targetRadius(int width, int height) {
    return 3 * std::max(1, std::min(width / kCanvasWidth, height / kCanvasHeight));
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
    drawInto(picture, width, height);
    GRRLIB_FillScreen(COLOR_WHITE);
    const int textHeight = static_cast<int>(lines.size()) * kLineHeight;
    const int x = std::max(0, (width - kTextWidth) / 2);
    const int y = std::max(0, (height - textHeight - kLineHeight - kPanelSize) / 2);
    for (size_t i = 0; i < lines.size(); i++)
        GRRLIB_Print(x, y + static_cast<int>(i) * kLineHeight, 9, 16, lines[i].c_str(), font5,
                     COLOR_BLACK, COLOR_WHITE);
    drawCameraPanel(x, y + textHeight + kLineHeight);
    drawCalibTargets({static_cast<double>(width), static_cast<double>(height)},
                     targetRadius(width, height));
    drawIntoCanvas();
}

}  // namespace vantrel
