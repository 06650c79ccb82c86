// The test screen: what the camera sees, so that it can be aimed at the screen.
#include <cstdio>

#include "app.h"
#include "font5.h"
#include "grrlib.h"

void drawTest(void) {
    char buf[255];
    std::snprintf(buf, sizeof buf, "Wiimote #%d camera view:", wbwiimotenum + 1);
    GRRLIB_Print(100, 84, 9, 16, buf, font5, COLOR_BLACK, COLOR_WHITE);
    drawCameraPanel(100, 100);
    GRRLIB_Print(100, 244, 9, 16, "Static dot", font5, COLOR_PALE_YELLOW, COLOR_BLACK);
    GRRLIB_Print(100, 260, 9, 16, "Dynamic dot", font5, COLOR_CYAN, COLOR_BLACK);
    GRRLIB_Print(100, 276, 9, 16, "Calibrated dot", font5, COLOR_GREEN, COLOR_BLACK);
    GRRLIB_Print(100, 308, 9, 16, "A to return, B to reset static points", font5, COLOR_BLACK,
                 COLOR_WHITE);
    GRRLIB_Print(100, 324, 9, 16, "+/- to swap wiimotes", font5, COLOR_BLACK, COLOR_WHITE);
}
