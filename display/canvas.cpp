// The canvas drawing operations. Each sets exactly the pixels that writing pixel by pixel
// through GRRLIB_PutPixel's bounds test would, in runs: the part of a line, a rectangle row
// or a glyph row that lies on the canvas is found once and then written straight. "The
// canvas" below is the picture drawn into: GRRLIB_buffer, unless drawing_target.h chose
// another, whose size then bounds every operation as the canvas's does.
#include <cstdint>
#include <cstring>

#include "dimensions.h"
#include "drawing_target.h"
#include "grrlib.h"

u16* GRRLIB_buffer = nullptr;

static u16* chosenPicture = nullptr;  // null: GRRLIB_buffer
static int canvasWidth = kCanvasWidth;
static int canvasHeight = kCanvasHeight;

void drawInto(u16* pixels, int width, int height) {
    chosenPicture = pixels;
    canvasWidth = width;
    canvasHeight = height;
}

void drawIntoCanvas(void) {
    drawInto(nullptr, kCanvasWidth, kCanvasHeight);
}

static u16* canvas(void) {
    return chosenPicture != nullptr ? chosenPicture : GRRLIB_buffer;
}

// Narrows to 16 bits by wrapping, as the kit's short parameters do.
static short cut16(long long v) {
    return static_cast<short>(static_cast<uint16_t>(v & 0xffff));
}

// Eight pixels at a time in the compiler's vector types (SSE2 or NEON, whatever the target
// has), since its own vectorizing of these short runs comes and goes with the options.
typedef u16 EightPixels __attribute__((vector_size(16)));

static inline EightPixels load8(const u16* from) {
    EightPixels v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

static inline void store8(u16* to, EightPixels v) {
    std::memcpy(to, &v, sizeof v);
}

// A run of 8 or more ends with eight pixels that overlap those before, so no pixel is left
// to a slower loop.
static void fillRun(u16* out, int count, u16 color) {
    if (count < 8) {
        for (int k = 0; k < count; k++) out[k] = color;
        return;
    }
    const EightPixels eight = {color, color, color, color, color, color, color, color};
    for (int k = 0; k + 8 < count; k += 8) store8(out + k, eight);
    store8(out + count - 8, eight);
}

static inline EightPixels select8(EightPixels glyph, EightPixels inks, EightPixels papers) {
    const EightPixels paperHere = reinterpret_cast<EightPixels>(glyph == 0xffff);
    return (papers & paperHere) | (inks & ~paperHere);
}

// Each entry is read after the pixels before it are set, which matters where the glyph
// table lies in the canvas.
static void selectInOrder(u16* out, const u16* glyph, int count, u16 ink, u16 paper) {
    for (int k = 0; k < count; k++) out[k] = glyph[k] == 0xffff ? paper : ink;
}

// The glyph row must not overlap the canvas: the last eight entries are read after the
// first eight pixels are set.
static void selectRun(u16* out, const u16* glyph, int count, u16 ink, u16 paper) {
    if (count < 8) {
        selectInOrder(out, glyph, count, ink, paper);
        return;
    }
    const EightPixels inks = {ink, ink, ink, ink, ink, ink, ink, ink};
    const EightPixels papers = {paper, paper, paper, paper, paper, paper, paper, paper};
    for (int k = 0; k + 8 < count; k += 8) store8(out + k, select8(load8(glyph + k), inks, papers));
    store8(out + count - 8, select8(load8(glyph + count - 8), inks, papers));
}

// The visible rows of one cell, `columns` wide, each row's entries `xsize` after the last's.
static void selectCell(u16* out, const u16* entries, long long rows, int columns, int xsize,
                       u16 ink, u16 paper, bool inOrder) {
    if (inOrder) {
        for (long long r = 0; r < rows; r++, out += canvasWidth, entries += xsize)
            selectInOrder(out, entries, columns, ink, paper);
    } else if (columns == 9) {  // the screens' cells, whole: eight pixels and one
        const EightPixels inks = {ink, ink, ink, ink, ink, ink, ink, ink};
        const EightPixels papers = {paper, paper, paper, paper, paper, paper, paper, paper};
        for (long long r = 0; r < rows; r++, out += canvasWidth, entries += xsize) {
            store8(out, select8(load8(entries), inks, papers));
            out[8] = entries[8] == 0xffff ? paper : ink;
        }
    } else {
        for (long long r = 0; r < rows; r++, out += canvasWidth, entries += xsize)
            selectRun(out, entries, columns, ink, paper);
    }
}

// The positions 0..size-1 that a run of `count` 16-bit positions from `start` upwards
// passes, wrapping from 32767 to -32768: at most two stretches, as first/last pairs.
// Returns how many.
static int stretchesOnCanvas(short start, long long count, int size, int first[2], int last[2]) {
    const long long reach = count - 1;  // how far past start the run goes
    int found = 0;
    if (start >= 0 && start < size) {
        first[found] = start;
        last[found] = static_cast<int>(start + reach < size ? start + reach : size - 1);
        found++;
    }
    // Offset from start to position 0 going upwards; the run passes 0 when it reaches it.
    const long long toZero = static_cast<uint16_t>(-start);
    if (start != 0 && toZero <= reach) {
        first[found] = 0;
        last[found] = static_cast<int>(reach - toZero < size - 1 ? reach - toZero : size - 1);
        found++;
    }
    return found;
}

void GRRLIB_FillScreen(u16 color) {
    const int words = canvasWidth * canvasHeight;
    if ((color >> 8) == (color & 0xff))
        std::memset(canvas(), color & 0xff,
                    static_cast<size_t>(words) * sizeof(u16));  // the widest stores
    else
        fillRun(canvas(), words, color);
}

void GRRLIB_PutPixel(int x, int y, u16 color) {
    if (static_cast<unsigned>(x) <= static_cast<unsigned>(canvasWidth - 1) &&
        static_cast<unsigned>(y) <= static_cast<unsigned>(canvasHeight - 1))
        canvas()[y * canvasWidth + x] = color;
}

// Steps along the major axis with an error sum that starts at zero (not at half a step), so
// the result depends on the direction. Coordinates wrap in 16 bits; the error sum is kept
// wider because in 16 bits it overflows on spans above 16383 pixels and the line would then
// miss its end point. Level and upright lines are one colour along a run, so they are
// written as the stretches of that run that lie on the canvas.
void GRRLIB_Line(short x1, short y1, short x2, short y2, u16 color) {
    const short dx = cut16(x2 - x1);
    const short dy = cut16(y2 - y1);
    const short sx = dx < 0 ? -1 : 1;
    const short sy = dy < 0 ? -1 : 1;
    const int nx = (dx < 0 ? -dx : dx) + 1;
    const int ny = (dy < 0 ? -dy : dy) + 1;
    int first[2], last[2];
    if (dy == 0) {
        if (y1 < 0 || y1 >= canvasHeight) return;
        const int n = stretchesOnCanvas(sx > 0 ? x1 : x2, nx, canvasWidth, first, last);
        for (int s = 0; s < n; s++)
            fillRun(canvas() + y1 * canvasWidth + first[s], last[s] - first[s] + 1, color);
        return;
    }
    if (dx == 0) {
        if (x1 < 0 || x1 >= canvasWidth) return;
        const int n = stretchesOnCanvas(sy > 0 ? y1 : y2, ny, canvasHeight, first, last);
        for (int s = 0; s < n; s++)
            for (int y = first[s]; y <= last[s]; y++) canvas()[y * canvasWidth + x1] = color;
        return;
    }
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
        // Every row is the same level line in the same colour, so the rows it reaches on the
        // canvas, whatever their order and however often they wrap, get one run each.
        const short from = cut16(left);
        const short to = cut16(right);
        const short dx = cut16(to - from);
        int firstColumn[2], lastColumn[2], firstRow[2], lastRow[2];
        const int columnStretches = stretchesOnCanvas(dx < 0 ? to : from, (dx < 0 ? -dx : dx) + 1,
                                                      canvasWidth, firstColumn, lastColumn);
        const long long rows = static_cast<long long>(hight) + 1;
        const int rowStretches = stretchesOnCanvas(cut16(top), rows < 65536 ? rows : 65536,
                                                   canvasHeight, firstRow, lastRow);
        for (int r = 0; r < rowStretches; r++)
            for (int row = firstRow[r]; row <= lastRow[r]; row++)
                for (int c = 0; c < columnStretches; c++)
                    fillRun(canvas() + row * canvasWidth + firstColumn[c],
                            lastColumn[c] - firstColumn[c] + 1, color);
    } else {
        GRRLIB_Line(cut16(left), cut16(top), cut16(right), cut16(top), color);
        GRRLIB_Line(cut16(left), cut16(top), cut16(left), cut16(bottom), color);
        GRRLIB_Line(cut16(left), cut16(bottom), cut16(right), cut16(bottom), color);
        GRRLIB_Line(cut16(right), cut16(top), cut16(right), cut16(bottom), color);
    }
}

// Whether any entry of the 255 codes' glyphs lies in the canvas, where drawing would change
// what is read next.
static bool tableInCanvas(const u16* tdata, long long glyphSize) {
    const uintptr_t tableStart = reinterpret_cast<uintptr_t>(tdata);
    const uintptr_t canvasStart = reinterpret_cast<uintptr_t>(canvas());
    const uintptr_t canvasEnd = canvasStart + static_cast<uintptr_t>(canvasWidth) *
                                                  static_cast<uintptr_t>(canvasHeight) *
                                                  sizeof(u16);
    if (tableStart >= canvasEnd) return false;
    const uintptr_t tableBytes = static_cast<uintptr_t>(glyphSize) * 255 * sizeof(u16);
    const bool reachesEnd = static_cast<uintptr_t>(glyphSize) > UINTPTR_MAX / 1024 ||
                            tableBytes > UINTPTR_MAX - tableStart;
    return reachesEnd || canvasStart < tableStart + tableBytes;
}

// Each cell is clipped to the canvas once and each of its visible rows written as one run,
// cell by cell and row by row from the top. Only the entries of visible pixels are read.
void GRRLIB_Print(int x, int y, int xsize, int ysize, const char* text, const u16* tdata, int fg,
                  int bg) {
    if (text == nullptr || xsize <= 0 || ysize <= 0) return;
    const u16 ink = static_cast<u16>(fg & 0xffff);
    const u16 paper = static_cast<u16>(bg & 0xffff);
    const long long glyphSize = static_cast<long long>(xsize) * ysize;
    const long long top = y;
    const long long firstRow = top < 0 ? -top : 0;  // rows of the cell, from its top
    const long long endRow = canvasHeight - top < ysize ? canvasHeight - top : ysize;
    if (firstRow >= endRow) return;  // every cell lies above or below the canvas
    const bool inOrder = tableInCanvas(tdata, glyphSize);
    for (long long i = 0; text[i] != '\0'; i++) {
        const long long cellX = x + i * xsize;
        if (cellX >= canvasWidth) break;  // later cells lie further right still
        if (cellX + xsize <= 0) continue;
        const long long firstColumn = cellX < 0 ? -cellX : 0;
        const long long endColumn = canvasWidth - cellX < xsize ? canvasWidth - cellX : xsize;
        const int columns = static_cast<int>(endColumn - firstColumn);
        const long long glyph = (static_cast<unsigned char>(text[i]) - 1LL) * glyphSize;
        selectCell(canvas() + (top + firstRow) * canvasWidth + cellX + firstColumn,
                   tdata + glyph + firstRow * xsize + firstColumn, endRow - firstRow, columns,
                   xsize, ink, paper, inOrder);
    }
}
