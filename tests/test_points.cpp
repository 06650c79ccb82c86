/*
 * Checks the point helpers by exact comparison: scaling between normalised, 640 by 480 screen and
 * 1024 by 768 Wiimote coordinates, then the zero test, the box test and distance. Inputs outside
 * the normal range are fed in as well, to show that values pass through unchanged in kind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "points.h"

namespace {

// Compares without any tolerance, so the expected values must be the very doubles the division or
// product gives.
void expectPoint(WBPoint p, double u, double v) {
    EXPECT_EQ(p.u, u);
    EXPECT_EQ(p.v, v);
}

TEST(Points, Constants) {
    expectPoint(screenDim, 640, 480);
    expectPoint(wiimoteDim, 1024, 768);
    expectPoint(zero, 0, 0);
}

TEST(Points, ConversionsScaleExactlyWithoutClampingOrRounding) {
    expectPoint(normToScreen({0.1, 0.1}), 64, 48);
    expectPoint(normToScreen({0.9, 0.9}), 576, 432);
    expectPoint(normToScreen({-0.5, 2}), -320, 960);
    expectPoint(wiimoteToNorm({1024, 768}), 1, 1);
    expectPoint(wiimoteToNorm({0, 0}), 0, 0);
    expectPoint(wiimoteToNorm({512, 192}), 0.5, 0.25);
    expectPoint(normToWiimote({0.5, 0.5}), 512, 384);
    expectPoint(normToWiimote({-1, 1.5}), -1024, 1152);
    expectPoint(screenToNormXY(15, 420), 15.0 / 640, 0.875);
    expectPoint(screenToNormXY(165, 450), 165.0 / 640, 0.9375);
    // The arguments are single precision; the division is double.
    expectPoint(screenToNormXY(0.1f, 0.1f), double(0.1f) / 640, double(0.1f) / 480);
}

TEST(Points, IsPointZeroNeedsOnlyOneZeroCoordinate) {
    struct Case {
        WBPoint p;
        int expected;
    };
    // A tiny 1e-300 does not count as zero, while -0.0 does because it compares equal to 0.
    const Case cases[] = {{{0, 0}, 1},      {{0, 5}, 1},    {{5, 0}, 1},   {{5, 5}, 0},
                          {{1e-300, 1}, 0}, {{-0.0, 3}, 1}, {{3, -0.0}, 1}};
    for (const Case& c : cases) EXPECT_EQ(isPointZero(c.p), c.expected) << c.p.u << "," << c.p.v;
}

TEST(Points, InboxIsInclusiveAndDoesNotReorderCorners) {
    const WBPoint p1 = {0.1, 0.2}, p2 = {0.3, 0.4};
    // Comparisons with NaN are false, so a point with one NaN coordinate must land outside the
    // box.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        WBPoint pt;
        int expected;
    };
    const Case cases[] = {
        {{0.2, 0.3}, 1},  {{0.1, 0.2}, 1},  {{0.3, 0.4}, 1},  {{0.1, 0.4}, 1},
        {{0.3, 0.3}, 1},  {{0.09, 0.3}, 0}, {{0.31, 0.3}, 0}, {{0.2, 0.19}, 0},
        {{0.2, 0.41}, 0}, {{nan, 0.3}, 0},  {{0.2, nan}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inbox(c.pt, p1, p2), c.expected) << c.pt.u << "," << c.pt.v;
    // With the corners swapped, u would have to be at least 0.3 and at most 0.1, which nothing
    // meets.
    EXPECT_EQ(inbox({0.2, 0.3}, p2, p1), 0);
    EXPECT_EQ(inbox({0.2, 0.3}, {0.3, 0.2}, {0.1, 0.4}), 0);  // left of right bound
    EXPECT_EQ(inbox({0.2, 0.3}, {0.1, 0.4}, {0.3, 0.2}), 0);  // above lower bound
}

TEST(Points, Distance) {
    EXPECT_EQ(distance({0, 0}, {3, 4}), 5);
    EXPECT_EQ(distance({-3, 4}, {0, 0}), 5);
    EXPECT_EQ(distance({0.7, 0.2}, {0.7, 0.2}), 0);
}

}  // namespace
