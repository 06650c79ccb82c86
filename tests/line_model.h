// The suites' one model of how a line is stepped, written from its rule, apart from the
// canvas's own code: every quantity a 16-bit signed number that wraps, except the error sum
// and the spans, which do not overflow. `put(x, y)` gets each pixel in order, wherever it
// lies; dropping those off the canvas is the caller's part.
#pragma once

#include <cstdint>

namespace line_model {

inline int16_t wrap16(long long v) {
    return static_cast<int16_t>(static_cast<uint16_t>(v));
}

template <typename Put>
void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, Put put) {
    const int16_t dx = wrap16(x2 - x1), dy = wrap16(y2 - y1);
    const int16_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    const long nx = (dx < 0 ? -static_cast<long>(dx) : dx) + 1;
    const long ny = (dy < 0 ? -static_cast<long>(dy) : dy) + 1;
    int16_t px = x1, py = y1;
    long e = 0;
    if (nx >= ny) {
        for (long i = 0; i < nx; i++) {
            put(px, py);
            e += ny;
            px = wrap16(px + sx);
            if (e >= nx) {
                e -= nx;
                py = wrap16(py + sy);
            }
        }
    } else {
        for (long i = 0; i < ny; i++) {
            put(px, py);
            e += nx;
            if (e >= ny) {
                e -= ny;
                px = wrap16(px + sx);
            }
            py = wrap16(py + sy);
        }
    }
}

}  // namespace line_model
