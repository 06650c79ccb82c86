/*
 * Points GRRLIB_buffer at the middle of a larger block filled with one value, and fails the test
 * at its end if either border has changed.
 */
#include "canvas_fixture.h"

void CanvasTest::SetUp() {
    memory_.assign(kGuardWords * 2 + kWidth * kHeight, kGuard);
    GRRLIB_buffer = memory_.data() + kGuardWords;
}

void CanvasTest::TearDown() {
    EXPECT_TRUE(guardsIntact()) << "a drawing operation wrote outside the canvas";
    GRRLIB_buffer = nullptr;
}

Pixels CanvasTest::notColour(u16 c) const {
    Pixels p;
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++)
            if (at(x, y) != c) p.insert({x, y});
    return p;
}

bool CanvasTest::guardsIntact() const {
    // Both guards are walked together: for i = 0 this reads word 0 and word 372736, the first one
    // after the picture.
    for (size_t i = 0; i < kGuardWords; i++)
        if (memory_[i] != kGuard || memory_[kGuardWords + kWidth * kHeight + i] != kGuard)
            return false;
    return true;
}
