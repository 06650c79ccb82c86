/*
 * Answers WPAD_Read from one in-memory record per channel and counts the reads; records and counts
 * are global, so they last until reset.
 */
#include "fake_wpad.h"

#include <cstring>

namespace fake_wpad {
WPADData records[4];
int reads[4];

void reset() {
    std::memset(records, 0, sizeof records);
    std::memset(reads, 0, sizeof reads);
}

void connect(int chan, std::initializer_list<std::pair<u32, u32>> dots) {
    WPADData& r = records[chan];
    // Dots from an earlier call go; the read count stays.
    std::memset(&r, 0, sizeof r);
    r.accel = {128, 128, 154};
    int i = 0;
    for (const auto& [x, y] : dots) {
        r.ir.dot[i].x = x;
        r.ir.dot[i].y = y;
        // One nonzero coordinate is enough: (0, 5) is visible.
        r.ir.dot[i].visible = (x != 0 || y != 0);
        i++;
    }
}
}  // namespace fake_wpad

s32 WPAD_Read(s32 chan, WPADData* data) {
    fake_wpad::reads[chan]++;
    *data = fake_wpad::records[chan];
    return 0;
}
