// The camera panel: the camera's 1024 x 768 picture squeezed onto 129 x 129 pixels, eight
// camera units to a pixel across and six down, with the lights and the calibration captures.
#include "app.h"
#include "grrlib.h"

void drawCameraPanel(int x, int y) {
    GRRLIB_DrawRectangle(x, y, 128, 128, COLOR_BLACK, 1);
    const WPADData& camera = wpads[wbwiimotenum];
    for (int i = 0; i < 4; i++) {
        const ir_dot_t dot = camera.ir.dot[i];
        if (dot.x == 0 && dot.y == 0) continue;
        const u16 color = WB_IsCloseToStaticDot(dot) ? COLOR_PALE_YELLOW : COLOR_CYAN;
        // Whole-number quotients of the unsigned fields; the sums stay below 2^31.
        const int px = x + static_cast<int>(dot.x / 8);
        const int py = y + static_cast<int>(dot.y / 6);
        GRRLIB_DrawRectangle(px, py, 2, 2, color, 1);
    }
    for (int i = 0; i < numCalibPointsDone; i++) {
        const WBPoint p = normToWiimote(calibPoints2[i]);
        GRRLIB_DrawRectangle(static_cast<int>(x + p.u / 8), static_cast<int>(y + p.v / 6), 2, 2,
                             COLOR_GREEN, 1);
    }
}
