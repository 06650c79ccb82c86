// The drawing screen: the pen draws with the current tool and colour straight into the
// canvas, which keeps everything; taps on the control bar's arrows change colour and tool.
#include <cmath>

#include "app.h"
#include "grrlib.h"

// Indexed by colorindex, so numcolors has to equal the number of entries here.
static const u16 colors[12] = {0x0000, 0xf000, 0x0ff0, 0x000f, 0xff00, 0x00ff,
                               0xf00f, 0xfff0, 0xff0f, 0xf0ff, 0x0fff, 0xffff};
static const int numcolors = 12;
static const int numtools = 3;

// Canvas positions in normalized units for the touch under way: the newest sample, the one before
// it, and the first. cursor is set to zero when there is no touch.
static WBPoint cursor;
static WBPoint oldcursor;
static WBPoint startcursor;
// Opposite corners of the four arrow boxes, in the same normalized units as the pen samples.
// drawDrawing fills them in and wbclick tests against them, so a box must be drawn before it can
// be tapped.
static WBPoint coldecrP1, coldecrP2, colincrP1, colincrP2;
static WBPoint tooldecrP1, tooldecrP2, toolincrP1, toolincrP2;

// Truncates toward zero; false for a value that is not finite or does not fit in 16 bits,
// whose mark is then dropped rather than wrapped onto the canvas.
static bool toPixel(double v, short* out) {
    // The test is negated so that NaN, which fails both comparisons, is refused as well. The
    // bounds are open because truncation brings 32767.9 to 32767 and -32768.9 to -32768, which
    // still fit.
    if (!(v > -32769.0 && v < 32768.0)) return false;
    *out = static_cast<short>(std::trunc(v));
    return true;
}

// The line tool joins both points. The squares use pt1 alone and are centred on it: 5 or 10 is
// taken off for a side of 10 or 20.
static void drawMark(WBPoint pt1, WBPoint pt2) {
    const u16 color = colors[colorindex];
    short x1, y1, x2, y2;
    switch (tool) {
        case 0:
            if (toPixel(pt1.u, &x1) && toPixel(pt1.v, &y1) && toPixel(pt2.u, &x2) &&
                toPixel(pt2.v, &y2))
                GRRLIB_Line(x1, y1, x2, y2, color);
            break;
        case 1:
            if (toPixel(pt1.u - 5, &x1) && toPixel(pt1.v - 5, &y1))
                GRRLIB_DrawRectangle(x1, y1, 10, 10, color, 1);
            break;
        case 2:
            if (toPixel(pt1.u - 10, &x1) && toPixel(pt1.v - 10, &y1))
                GRRLIB_DrawRectangle(x1, y1, 20, 20, color, 1);
            break;
        default:
            break;
    }
}

void drawArrow(int x, int y, int width, int height, u16 color, int right) {
    const int h2 = height / 2;
    const short left = static_cast<short>(x), top = static_cast<short>(y);
    const short tipX = static_cast<short>(x + width), mid = static_cast<short>(y + h2);
    const short bottom = static_cast<short>(y + height);
    if (right) {
        GRRLIB_Line(left, top, tipX, mid, color);
        GRRLIB_Line(tipX, mid, left, bottom, color);
    } else {
        GRRLIB_Line(tipX, top, left, mid, color);
        GRRLIB_Line(left, mid, tipX, bottom, color);
    }
}

// The fill comes before the outline, which it would otherwise cover. It also wipes the previous
// icon or swatch, because this screen is not cleared between frames.
static void drawBox(int x, int width) {
    GRRLIB_DrawRectangle(x, 420, 30, width, COLOR_WHITE, 1);
    GRRLIB_DrawRectangle(x, 420, 30, width, COLOR_BLACK, 0);
}

static void drawToolIcon(void) {
    switch (tool) {
        case 0:
            GRRLIB_Line(120, 425, 135, 440, COLOR_BLACK);
            break;
        case 1:
            GRRLIB_DrawRectangle(125, 430, 10, 10, COLOR_BLACK, 1);
            break;
        case 2:
            GRRLIB_DrawRectangle(120, 425, 20, 20, COLOR_BLACK, 1);
            break;
        default:
            break;
    }
}

void drawDrawing(void) {
    if (needsfillscreen) {
        GRRLIB_FillScreen(0xffff);
        needsfillscreen = 0;
    }
    // A touch's first sample has no predecessor, so ink starts with the second. The mark goes down
    // before the control bar, which therefore stays on top of it.
    if (!isPointZero(cursor) && !isPointZero(oldcursor))
        drawMark(normToScreen(oldcursor), normToScreen(cursor));

    drawBox(15, 20);
    drawArrow(15, 420, 20, 30, COLOR_BLACK, 0);
    // The same pixels as the arrow just drawn, normalized: (15, 420) becomes about (0.023, 0.875).
    // Moving an arrow means changing both.
    coldecrP1 = screenToNormXY(15, 420);
    coldecrP2 = screenToNormXY(35, 450);

    drawBox(35, 30);
    GRRLIB_DrawRectangle(38, 423, 24, 24, colors[colorindex], 1);

    drawBox(65, 20);
    drawArrow(65, 420, 20, 30, COLOR_BLACK, 1);
    colincrP1 = screenToNormXY(65, 420);
    colincrP2 = screenToNormXY(85, 450);

    drawBox(95, 20);
    drawArrow(95, 420, 20, 30, COLOR_BLACK, 0);
    tooldecrP1 = screenToNormXY(95, 420);
    tooldecrP2 = screenToNormXY(115, 450);

    drawBox(115, 30);
    drawToolIcon();

    drawBox(145, 20);
    toolincrP1 = screenToNormXY(145, 420);
    toolincrP2 = screenToNormXY(165, 450);
    drawArrow(145, 420, 20, 30, COLOR_BLACK, 1);
}

// Both ends must lie in the same box, so a stroke that merely starts or finishes on an arrow
// changes nothing.
static int hits(WBPoint atstart, WBPoint atend, WBPoint p1, WBPoint p2) {
    return inbox(atstart, p1, p2) && inbox(atend, p1, p2);
}

// Both settings wrap round: colour 0 steps down to 11, and tool 2 steps up to 0.
void wbclick(WBPoint atstart, WBPoint atend) {
    if (hits(atstart, atend, coldecrP1, coldecrP2)) {
        colorindex = colorindex - 1 < 0 ? numcolors - 1 : colorindex - 1;
    } else if (hits(atstart, atend, colincrP1, colincrP2)) {
        colorindex = colorindex + 1 > numcolors - 1 ? 0 : colorindex + 1;
    } else if (hits(atstart, atend, tooldecrP1, tooldecrP2)) {
        tool = tool - 1 < 0 ? numtools - 1 : tool - 1;
    } else if (hits(atstart, atend, toolincrP1, toolincrP2)) {
        tool = tool + 1 > numtools - 1 ? 0 : tool + 1;
    }
}

void drawingStep(void) {
    ir_dot_t nsdots[4];
    int numnsdots = 0;
    WB_GetNonStaticDots(nsdots, &numnsdots);
    if (numnsdots == 1) {
        const WBPoint camera = {static_cast<double>(nsdots[0].x), static_cast<double>(nsdots[0].y)};
        const WBPoint sample = WB_Warp(wiimoteToNorm(camera));
        // cursor still holds the previous frame's sample here, so this test has to come before it
        // is overwritten.
        if (isPointZero(cursor)) startcursor = sample;
        oldcursor = cursor;
        cursor = sample;
    } else {
        // The end tested is the sample before the last, so a tap needs at least two samples.
        // Zeroing oldcursor below keeps the same tap from counting again in later frames.
        if (!isPointZero(startcursor) && !isPointZero(oldcursor)) wbclick(startcursor, oldcursor);
        cursor = zero;
        oldcursor = zero;
    }
    // Drawn after the click is handled, so the bar shows a new colour or tool in the same frame.
    drawDrawing();
}
