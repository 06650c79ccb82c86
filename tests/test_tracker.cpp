/*
 * Runs the whiteboard tracker against a fake Remote driver and checks how it tells pen dots from
 * static lights. A test puts dots into a channel's fake record with connect, then calls WB_Init,
 * which reads the Remotes and records the lights it sees as static, or WB_Read, which refreshes
 * the records but leaves the static table alone. Status and pen dots are then judged from the last
 * read. Resetting the fake does not reset the tracker, whose state lasts from test to test, so
 * tests that depend on that state begin with their own WB_Init.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fake_wpad.h"
#include "warp_internal.h"
#include "whiteboard.h"

namespace {

using fake_wpad::connect;

// Value-initialised, so the fields other than x and y are zero.
ir_dot_t dot(u32 x, u32 y) {
    ir_dot_t d{};
    d.x = x;
    d.y = y;
    return d;
}

class Tracker : public ::testing::Test {
   protected:
    void SetUp() override { fake_wpad::reset(); }
    // Returns the pen dots of the last read as (x, y) pairs in output order. The buffer holds four
    // because a record has four dot slots. With n starting at -1, a count that is never written
    // gives an empty list, not a loop over unset entries.
    std::vector<std::pair<u32, u32>> pens() {
        ir_dot_t out[4];
        int n = -1;
        WB_GetNonStaticDots(out, &n);
        std::vector<std::pair<u32, u32>> v;
        for (int i = 0; i < n; i++) v.push_back({out[i].x, out[i].y});
        return v;
    }
};

// Declared first, so it runs before any other test of the process starts tracking.
TEST_F(Tracker, NotInitedBeforeTheFirstStart) {
    // Holds only while no WB_Init has run in this process, so a test that calls it must not be
    // placed above this one.
    EXPECT_EQ(WB_GetStatus(), WB_NOTINITED);
}

TEST_F(Tracker, ClosenessIsCityBlockNineAndTenIsFar) {
    connect(1, {{500, 300}});
    WB_Init(1);
    struct Case {
        u32 x, y;
        int close;
    };
    // The distance is |dx| + |dy| from the static dot at (500, 300), and it must stay below 10.
    // For (505, 304) it is 5 + 4 = 9, which is close; for (505, 305) it is 10, which is far. A
    // straight-line distance would be about 7.1 there and call it close.
    const Case cases[] = {{505, 304, 1}, {495, 296, 1}, {500, 300, 1}, {491, 300, 1},
                          {505, 305, 0}, {510, 300, 0}, {500, 310, 0}, {490, 300, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(WB_IsCloseToStaticDot(dot(c.x, c.y)), c.close) << c.x << "," << c.y;
        // Replaces the light without a new WB_Init, so each case is still measured against (500,
        // 300) and not against the case before it.
        connect(1, {{c.x, c.y}});
        WB_Read();
        EXPECT_EQ(WB_GetStatus(), c.close ? WB_SEESNONE : WB_SEESONE) << c.x << "," << c.y;
    }
}

TEST_F(Tracker, DifferencesAreSignedThirtyTwoBit) {
    // A roll-corrected dot just left of the picture holds the pattern of -3.
    connect(1, {{2, 100}});
    WB_Init(1);
    // 0xfffffffd is -3 as a signed value, so the distance to x = 2 is 5. Next, 0xfffffff0 is -16
    // and the distance is 18. Widening the unsigned values before subtracting would put both about
    // four billion away.
    EXPECT_EQ(WB_IsCloseToStaticDot(dot(0xfffffffdu, 100)), 1);
    EXPECT_EQ(WB_IsCloseToStaticDot(dot(0xfffffff0u, 100)), 0);
}

TEST_F(Tracker, PenDotsKeepSlotOrderAndSkipEmptyAndStaticSlots) {
    connect(1, {{500, 300}});
    WB_Init(1);
    // Slot 0 is empty and slot 2 lies 2 + 1 = 3 from the static light, so slots 1 and 3 are left,
    // packed together in slot order.
    connect(1, {{0, 0}, {100, 100}, {502, 301}, {800, 600}});
    WB_Read();
    EXPECT_EQ(pens(), (std::vector<std::pair<u32, u32>>{{100, 100}, {800, 600}}));
    EXPECT_EQ(WB_GetStatus(), WB_SEESMORE);
    connect(1, {{502, 301}, {100, 100}});
    WB_Read();
    EXPECT_EQ(pens(), (std::vector<std::pair<u32, u32>>{{100, 100}}));
    EXPECT_EQ(WB_GetStatus(), WB_SEESONE);
    // With all four slots holding pen dots the output buffer is filled to its last entry.
    connect(1, {{10, 10}, {20, 20}, {30, 30}, {40, 40}});
    WB_Read();
    EXPECT_EQ(pens().size(), 4u);
    EXPECT_EQ(WB_GetStatus(), WB_SEESMORE);
}

TEST_F(Tracker, OutputRecordsAreWholeCopiesAndLaterEntriesUntouched) {
    connect(1);
    WB_Init(1);
    connect(1, {{0, 0}, {321, 123}});
    // A reference into the fake's own record, so these fields reach the tracker at the WB_Read
    // below. Each gets a different value, which shows up a field that is dropped or swapped.
    ir_dot_t& slot = fake_wpad::records[1].ir.dot[1];
    slot.visible = 1;
    slot.rx = -7;
    slot.ry = 9;
    slot.order = 3;
    slot.size = 5;
    WB_Read();
    ir_dot_t out[4];
    // A marker just past the one expected result; it must survive the call.
    out[1] = dot(77, 77);
    int n = 0;
    WB_GetNonStaticDots(out, &n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(out[0].x, 321u);
    EXPECT_EQ(out[0].y, 123u);
    EXPECT_EQ(out[0].visible, 1);
    EXPECT_EQ(out[0].rx, -7);
    EXPECT_EQ(out[0].ry, 9);
    EXPECT_EQ(out[0].order, 3);
    EXPECT_EQ(out[0].size, 5);
    EXPECT_EQ(out[1].x, 77u);
}

TEST_F(Tracker, StatusRules) {
    WB_Init(1);
    EXPECT_EQ(WB_GetStatus(), WB_NOTCONNECTED);  // no Remote: all-zero record
    connect(1, {{100, 100}});
    fake_wpad::records[1].accel = {0, 0, 0};  // dots but no accelerometer
    WB_Read();
    EXPECT_EQ(WB_GetStatus(), WB_NOTCONNECTED);
    connect(1);
    WB_Read();
    EXPECT_EQ(WB_GetStatus(), WB_SEESNONE);
    // One axis that is not zero is enough to count as connected; the accelerometer decides this,
    // not the dots.
    fake_wpad::records[1].accel = {0, 0, 1};
    WB_Read();
    EXPECT_EQ(WB_GetStatus(), WB_SEESNONE);
}

TEST_F(Tracker, StaticTableIsReplacedAtEveryStart) {
    // Empty slots and a dot at exactly (0, 0) are never recorded.
    connect(1, {{0, 0}, {500, 300}, {200, 200}});
    WB_Init(1);
    // These lie 3 + 3 = 6 and 4 + 4 = 8 from their static lights but sit in other slots than at
    // the start, so a dot is matched against the whole table, not against its own slot.
    connect(1, {{503, 303}, {204, 204}, {0, 0}});
    WB_Read();
    EXPECT_TRUE(pens().empty());
    // A light that went out keeps its entry until the next start.
    connect(1);
    WB_Read();
    connect(1, {{501, 301}});
    WB_Read();
    EXPECT_EQ(WB_GetStatus(), WB_SEESNONE);
    // A start with no lights empties the table.
    connect(1);
    WB_Init(1);
    connect(1, {{501, 301}, {200, 200}});
    WB_Read();
    EXPECT_EQ(pens().size(), 2u);
    // A start with no Remote empties it too; every light seen later is a pen dot.
    fake_wpad::reset();
    WB_Init(1);
    connect(1, {{500, 300}});
    WB_Read();
    EXPECT_EQ(WB_GetStatus(), WB_SEESONE);
}

TEST_F(Tracker, ReadsOnlyChannelsZeroAndOneIntoWholeRecords) {
    connect(0, {{1, 2}});
    connect(1, {{3, 4}});
    connect(2, {{5, 6}});
    connect(3, {{7, 8}});
    fake_wpad::records[0].btns_h = 0x1234;
    fake_wpad::records[0].err = 9;
    WB_Init(1);
    WB_Read();
    // One read from WB_Init and one from WB_Read, on each of the two channels.
    EXPECT_EQ(fake_wpad::reads[0], 2);
    EXPECT_EQ(fake_wpad::reads[1], 2);
    EXPECT_EQ(fake_wpad::reads[2], 0);
    EXPECT_EQ(fake_wpad::reads[3], 0);
    WPADData* w = WB_GetWPADData();
    EXPECT_EQ(w[0].btns_h, 0x1234u);
    EXPECT_EQ(w[0].err, 9);
    EXPECT_EQ(w[1].ir.dot[0].x, 3u);
    const WPADData blank{};
    EXPECT_EQ(std::memcmp(&w[2], &blank, sizeof blank), 0);
    EXPECT_EQ(std::memcmp(&w[3], &blank, sizeof blank), 0);
    // Tracking on channel 2 or 3 never sees a Remote.
    WB_Init(2);
    EXPECT_EQ(WB_GetStatus(), WB_NOTCONNECTED);
    WB_Init(3);
    EXPECT_EQ(WB_GetStatus(), WB_NOTCONNECTED);
}

TEST_F(Tracker, CameraChannelFollowsInit) {
    connect(0, {{100, 100}});
    connect(1);
    WB_Init(1);
    EXPECT_EQ(WB_GetStatus(), WB_SEESNONE);
    WB_Init(0);  // the pen seen at start is now static on the new camera
    EXPECT_EQ(WB_GetStatus(), WB_SEESNONE);
    connect(0, {{300, 300}});
    WB_Read();
    EXPECT_EQ(WB_GetStatus(), WB_SEESONE);
}

TEST_F(Tracker, InitResetsTheWarp) {
    connect(1);
    WB_Init(1);
    WB_WarpSetSource({0.2, 0.2}, {0.8, 0.2}, {0.2, 0.8}, {0.8, 0.8});
    // The warp is computed at first use, so this call makes the matrix differ from the identity
    // before the second WB_Init has to restore it.
    WB_Warp({0.5, 0.5});
    WB_Init(1);
    const float* m = WBP_WarpMatrix();
    // In a 4x4 matrix stored flat, the diagonal entries are 0, 5, 10 and 15.
    for (int i = 0; i < 16; i++) EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f);
}

}  // namespace
