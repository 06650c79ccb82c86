// The title screen. The alternative build leaves out the kit acknowledgement and draws
// every later line 16 pixels higher.
#include <cstdio>

#include "app.h"
#include "font5.h"
#include "grrlib.h"

#ifdef VANTREL_ALT_TITLE
// Taken off the y of every line below the omitted one; it equals the 16-pixel line spacing.
static const int shift = 16;
#else
static const int shift = 0;
#endif

static void printLine(int y, const char* text) {
    GRRLIB_Print(50, y, 9, 16, text, font5, 0x0000, 0xffff);
}

// Paints text alone and relies on the frame loop having just filled the canvas with white.
void drawTitle(void) {
    char buf[255];
    printLine(50, "Vantrel");
    printLine(66, "Written by the Vantrel developers");
    printLine(82, "With thanks to the Wii homebrew community");
    printLine(98, "and to every teacher who tried it in class");
#ifndef VANTREL_ALT_TITLE
    printLine(114, "Kudos to the GRRLib Developers");
#endif
    // The blank line above survives in both builds: 114 to 146 normally, 98 to 130 with the shift.
    printLine(146 - shift, "Instructions:");
    // Channels count from 0, while the Remotes are numbered from 1 on screen.
    std::snprintf(buf, sizeof buf, "Point Wiimote #%d at the screen. Make sure it",
                  wbwiimotenum + 1);
    printLine(162 - shift, buf);
    printLine(178 - shift, "sees all of the screen, but not too much more.");
    printLine(194 - shift, "You can use the test screen to see what it sees.");
    printLine(210 - shift, "Then, calibrate and start drawing!");
    std::snprintf(buf, sizeof buf, "All button-pushing is done on Wiimote #%d.", wiimotenum + 1);
    printLine(226 - shift, buf);
    // A and B are offered just when the camera Remote is connected, since titleStep ignores them
    // otherwise. The HOME line then moves down one line to make room.
    if (WB_GetStatus() == WB_NOTCONNECTED) {
        std::snprintf(buf, sizeof buf, "Please connect Wiimote #%d.", wbwiimotenum + 1);
        printLine(258 - shift, buf);
        printLine(290 - shift, "HOME: Reboot, +/-: Swap Wiimotes");
    } else {
        std::snprintf(buf, sizeof buf, "Wiimote #%d connected.", wbwiimotenum + 1);
        printLine(258 - shift, buf);
        printLine(290 - shift, "A: Calibrate & Go, B: Show test Screen");
        printLine(306 - shift, "HOME: Reboot, +/-: Swap Wiimotes");
    }
}
