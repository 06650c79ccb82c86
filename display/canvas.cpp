// The canvas drawing operations. Every pixel goes through GRRLIB_PutPixel and its bounds
// test, so nothing is ever written outside the 640 x 480 canvas, whatever the coordinates.
#include <cstdint>

#include "grrlib.h"

u16* GRRLIB_buffer = nullptr;

static const int canvasWidth = 640;
static const int canvasHeight = 480;

// Narrows to 16 bits by wrapping, as the kit's short parameters do.
static short cut16(long long v) {
    return static_cast<short>(static_cast<uint16_t>(v & 0xffff));
}

void GRRLIB_FillScreen(u16 color) {
    for (int i = 0; i < canvasWidth * canvasHeight; i++) GRRLIB_buffer[i] = color;
}

void GRRLIB_PutPixel(int x, int y, u16 color) {
    if (static_cast<unsigned>(x) <= canvasWidth - 1 && static_cast<unsigned>(y) <= canvasHeight - 1)
        GRRLIB_buffer[y * canvasWidth + x] = color;
}

// Steps along the major axis with an error sum that starts at zero (not at half a step), so
// the result depends on the direction. Coordinates wrap in 16 bits; the error sum is kept
// wider because in 16 bits it overflows on spans above 16383 pixels and the line would then
// miss its end point.
void GRRLIB_Line(short x1, short y1, short x2, short y2, u16 color) {
    const short dx = cut16(x2 - x1);
    const short dy = cut16(y2 - y1);
    const short sx = dx < 0 ? -1 : 1;
    const short sy = dy < 0 ? -1 : 1;
    const int nx = (dx < 0 ? -dx : dx) + 1;
    const int ny = (dy < 0 ? -dy : dy) + 1;
    short px = x1;
    short py = y1;
    int e = 0;
    if (nx >= ny) {
        for (int i = 0; i < nx; i++) {
            GRRLIB_PutPixel(px, py, color);
            e += ny;
            px = cut16(px + sx);
            if (e >= nx) {
                e -= nx;
                py = cut16(py + sy);
            }
        }
    } else {
        for (int i = 0; i < ny; i++) {
            GRRLIB_PutPixel(px, py, color);
            e += nx;
            if (e >= ny) {
                e -= ny;
                px = cut16(px + sx);
            }
            py = cut16(py + sy);
        }
    }
}

void GRRLIB_DrawRectangle(int x, int y, int hight, int widht, u16 color, int filled) {
    const long long left = x;
    const long long top = y;
    const long long right = left + widht;
    const long long bottom = top + hight;
    if (filled) {
        if (hight < 0) return;
        // Rows wrap every 65536 on their way into the line, so more rows than that repeat
        // rows already drawn in the same colour.
        const long long rows = hight < 65536 ? hight : 65535;
        for (long long i = 0; i <= rows; i++) {
            const short row = cut16(top + i);
            if (row < 0 || row >= canvasHeight) continue;  // a row off the canvas sets no pixel
            GRRLIB_Line(cut16(left), row, cut16(right), row, color);
        }
    } else {
        GRRLIB_Line(cut16(left), cut16(top), cut16(right), cut16(top), color);
        GRRLIB_Line(cut16(left), cut16(top), cut16(left), cut16(bottom), color);
        GRRLIB_Line(cut16(left), cut16(bottom), cut16(right), cut16(bottom), color);
        GRRLIB_Line(cut16(right), cut16(top), cut16(right), cut16(bottom), color);
    }
}

void GRRLIB_Print(int x, int y, int xsize, int ysize, const char* text, const u16* tdata, int fg,
                  int bg) {
    if (text == nullptr || xsize <= 0 || ysize <= 0) return;
    const u16 ink = static_cast<u16>(fg & 0xffff);
    const u16 paper = static_cast<u16>(bg & 0xffff);
    const long long glyphSize = static_cast<long long>(xsize) * ysize;
    for (long long i = 0; text[i] != '\0'; i++) {
        const long long cellX = x + i * xsize;
        if (cellX >= canvasWidth) break;  // later cells lie further right still
        const unsigned code = static_cast<unsigned char>(text[i]);
        const u16* glyph = tdata + (code - 1) * glyphSize;
        for (int r = 0; r < ysize; r++) {
            const long long py = static_cast<long long>(y) + r;
            for (int k = 0; k < xsize; k++) {
                const long long px = cellX + k;
                if (px < 0 || px >= canvasWidth || py < 0 || py >= canvasHeight) continue;
                GRRLIB_PutPixel(static_cast<int>(px), static_cast<int>(py),
                                glyph[r * xsize + k] == 0xffff ? paper : ink);
            }
        }
    }
}
