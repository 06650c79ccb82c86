// A canvas with guard zones on both sides, so a test can see any write outside it.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "grrlib.h"

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr u16 kGuard = 0x5a5a;

using Pixels = std::set<std::pair<int, int>>;  // (x, y)

class CanvasTest : public ::testing::Test {
   protected:
    void SetUp() override;
    void TearDown() override;
    u16 at(int x, int y) const { return GRRLIB_buffer[y * kWidth + x]; }
    void clear(u16 c) { GRRLIB_FillScreen(c); }
    // Every pixel that differs from colour c.
    Pixels notColour(u16 c) const;
    bool guardsIntact() const;

    std::vector<u16> memory_;
    static constexpr size_t kGuardWords = 1 << 16;
};
