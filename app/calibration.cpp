// Calibration: the pen touches four targets in turn; where the camera first saw it in each
// touch becomes a corner of the warp's source, the targets its destination.
#include <cstdio>
#include <cstring>

#include "app.h"
#include "font5.h"
#include "grrlib.h"

const int numCalibPoints = 4;
WBPoint calibPoints1[4] = {{0.1, 0.1}, {0.9, 0.1}, {0.1, 0.9}, {0.9, 0.9}};
WBPoint calibPoints2[4];
int numCalibPointsDone = 0;

const int calibPointRadius = 3;
static WBPoint held;  // camera position where the touch under way began; zero when none

static void print(int y, const char* text) {
    GRRLIB_Print(100, y, 9, 16, text, font5, COLOR_BLACK, COLOR_WHITE);
}

void startCalibrationPass(void) {
    numCalibPointsDone = 0;
    msg[0] = '\0';  // a refusal is shown only until the pass starts over
}

void drawCalibrating(void) {
    char buf[255];
    print(100, "Calibrating.");
    print(116, "Touch the yellow square with your lightpen.");
    print(132, "Press A at any time to calibrate again.");
    print(148, "Press B to return to title.");
    drawCameraPanel(100, 164);
    for (int i = 0; i < numCalibPointsDone; i++) {
        std::snprintf(buf, sizeof buf, "%d: %.3f, %.3f", i, calibPoints2[i].u, calibPoints2[i].v);
        print(292 + 16 * i, buf);
    }
    drawCalibTargets(screenDim, calibPointRadius);
    if (msg[0] != '\0') print(356, msg);
}

void drawCalibTargets(WBPoint dim, int radius) {
    for (int i = 0; i < numCalibPoints; i++) {
        const WBPoint s = {calibPoints1[i].u * dim.u, calibPoints1[i].v * dim.v};
        const u16 color = i < numCalibPointsDone    ? COLOR_GREEN
                          : i == numCalibPointsDone ? COLOR_GOLDEN
                                                    : COLOR_BLACK;
        GRRLIB_DrawRectangle(static_cast<int>(s.u - radius), static_cast<int>(s.v - radius),
                             2 * radius + 1, 2 * radius + 1, color, 1);
    }
}

static void finishCalibration(void) {
    WB_WarpSetSource(calibPoints2[0], calibPoints2[1], calibPoints2[2], calibPoints2[3]);
    WB_WarpSetDest(calibPoints1[0], calibPoints1[1], calibPoints1[2], calibPoints1[3]);
    needsfillscreen = 1;
    state = STATE_DRAWING;
}

static void takeTouch(void) {
    const WBPoint pt = wiimoteToNorm(held);
    if (numCalibPointsDone == 0) {
        calibPoints2[0] = pt;
        numCalibPointsDone = 1;
        msg[0] = '\0';
    } else if (distance(pt, calibPoints2[numCalibPointsDone - 1]) > 0.05) {
        calibPoints2[numCalibPointsDone] = pt;
        numCalibPointsDone++;
        msg[0] = '\0';
        if (numCalibPointsDone == numCalibPoints) finishCalibration();
    } else {
        std::snprintf(msg, sizeof msg, "%s", "Too far away!");
    }
    held = zero;
}

void calibrationCapture(void) {
    ir_dot_t nsdots[4];
    int numnsdots = 0;
    WB_GetNonStaticDots(nsdots, &numnsdots);
    const int touchUnderWay = !(held.u == 0 && held.v == 0);
    if (numnsdots == 1) {
        if (!touchUnderWay) {
            held.u = nsdots[0].x;
            held.v = nsdots[0].y;
        }
    } else if (numnsdots == 0 && touchUnderWay) {
        // A touch that began on the camera's top row or left column has one zero
        // coordinate; it is taken like any other, so it cannot stall the calibration.
        takeTouch();
    }
}
