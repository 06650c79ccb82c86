/*
 * Checks the perspective warp that carries camera positions onto target positions, both given as
 * fractions of the picture. Four source corners and four destination corners are set separately;
 * the setters only mark the matrix as out of date, and the next WB_Warp computes it from both
 * sides. The warp state is shared by the whole process, so each test that uses it first sets what
 * it relies on. Exact comparisons cover the identity, tolerances cover rounded results, and
 * degenerate corners must come out as non-finite values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "warp_internal.h"

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Not the identity, because corners are given row by row while the square-to-quad step goes round
// the square. Here w = 1 - 2v, so (1, 1) gives (0, -1) / -1 = (0, 1), and (0, 1) gives (-1, -1) /
// -1 = (1, 1): the last two corners change places. Source and destination both carry this swap,
// and it cancels in the warp.
const float kUnitSquareMatrix[16] = {1, 0, 0, 0, -1, -1, 0, -2, 0, 0, 1, 0, 0, 0, 0, 1};

// Compares without tolerance, so it suits only matrices whose entries are exact in float.
void expectMatrix(const float* actual, const float* expected) {
    for (int i = 0; i < 16; i++) EXPECT_EQ(actual[i], expected[i]) << "entry " << i;
}

// Turns camera pixels into fractions of the 1024 x 768 picture: cam(720, 580) is about (0.703,
// 0.755).
WBPoint cam(double x, double y) {
    return {x / 1024, y / 768};
}

// The calibration of the worked example: camera corners onto the four targets.
void setWorkedExample() {
    // Corner order is row by row: both low-v corners first, then both high-v ones, with low u
    // before high u. The destination must use the same order, since corners are paired by
    // position.
    WB_WarpSetSource(cam(300, 200), cam(700, 210), cam(290, 560), cam(720, 580));
    WB_WarpSetDest({0.1, 0.1}, {0.9, 0.1}, {0.1, 0.9}, {0.9, 0.9});
}

TEST(Warp, IdentityIsExact) {
    // Gives the identity call something to replace on both sides.
    setWorkedExample();
    WB_WarpSetIdentity();
    expectMatrix(WBP_WarpMatrix(), kIdentity);
    expectMatrix(WBP_SourceMatrix(), kUnitSquareMatrix);
    expectMatrix(WBP_DestMatrix(), kUnitSquareMatrix);
    const WBPoint half = WB_Warp({0.5, 0.5});
    EXPECT_EQ(half.u, 0.5);
    EXPECT_EQ(half.v, 0.5);
    // Even the identity rounds each coordinate to single precision.
    const WBPoint tenth = WB_Warp({0.1, 0.1});
    // 0.1 has no exact float; the nearest one is about 0.1000000015, hence slightly above the
    // double. 0.5 is exact and passes unchanged.
    EXPECT_EQ(tenth.u, double(0.1f));
    EXPECT_EQ(tenth.v, double(0.1f));
    EXPECT_GT(tenth.u, 0.1);
}

TEST(Warp, WorkedExample) {
    setWorkedExample();
    const WBPoint corners[4] = {cam(300, 200), cam(700, 210), cam(290, 560), cam(720, 580)};
    const WBPoint targets[4] = {{0.1, 0.1}, {0.9, 0.1}, {0.1, 0.9}, {0.9, 0.9}};
    for (int i = 0; i < 4; i++) {
        const WBPoint w = WB_Warp(corners[i]);
        EXPECT_NEAR(w.u, targets[i].u, 4e-7) << "corner " << i;
        EXPECT_NEAR(w.v, targets[i].v, 4e-7) << "corner " << i;
    }
    // Rounded to three decimals, hence the tolerance of half a unit in the last place. Entries 12
    // and 13 are the offsets and 15 the constant part of w, so cam(0, 0) gives u = -0.531 / 0.942
    // = -0.564.
    const float rows[16] = {2.101f, -0.055f, 0, 0.056f, 0.060f,  1.847f,  0, 0.158f,
                            0,      0,       1, 0,      -0.531f, -0.365f, 0, 0.942f};
    for (int i = 0; i < 16; i++) EXPECT_NEAR(WBP_WarpMatrix()[i], rows[i], 0.0005) << "entry " << i;
    struct Case {
        WBPoint in;
        double u, v;
    };
    // The last two points lie outside the calibrated corners: results are extrapolated, not
    // clamped to 0..1.
    const Case points[] = {
        {cam(505, 390), 0.510, 0.520}, {cam(0, 0), -0.564, -0.387}, {cam(1023, 767), 1.407, 1.232}};
    for (const Case& c : points) {
        const WBPoint w = WB_Warp(c.in);
        EXPECT_NEAR(w.u, c.u, 0.0005);
        EXPECT_NEAR(w.v, c.v, 0.0005);
    }
}

TEST(Warp, ComputesLazilyOnceAndKeepsTheOtherSide) {
    WB_WarpSetIdentity();
    setWorkedExample();
    const unsigned before = WBP_ComputeCount();
    const WBPoint first = WB_Warp(cam(505, 390));
    const WBPoint again = WB_Warp(cam(505, 390));
    // Three setter calls and two warps cost one computation.
    EXPECT_EQ(WBP_ComputeCount(), before + 1);
    EXPECT_EQ(first.u, again.u);
    // A new source alone is used with the destination set before.
    WB_WarpSetSource(cam(300, 200), cam(700, 210), cam(290, 560), cam(720, 580));
    const WBPoint corner = WB_Warp(cam(720, 580));
    // The source was set to the same values as before, yet counts as a change: setters do not
    // compare.
    EXPECT_EQ(WBP_ComputeCount(), before + 2);
    EXPECT_NEAR(corner.u, 0.9, 4e-7);
    EXPECT_NEAR(corner.v, 0.9, 4e-7);
}

TEST(Warp, DegenerateCornersGiveNonFiniteResultsAsTheyAre) {
    const WBPoint p = {0.3, 0.4};
    WB_WarpSetIdentity();
    WB_WarpSetSource(p, p, p, p);
    const WBPoint same = WB_Warp({0.5, 0.5});
    EXPECT_TRUE(std::isnan(same.u));
    EXPECT_TRUE(std::isnan(same.v));

    // The first two corners coincide, so the quad collapses to a triangle and no perspective map
    // exists.
    WB_WarpSetSource({0.2, 0.2}, {0.2, 0.2}, {0.2, 0.8}, {0.8, 0.8});
    WB_WarpSetDest({0.1, 0.1}, {0.9, 0.1}, {0.1, 0.9}, {0.9, 0.9});
    const WBPoint flat = WB_Warp({0.5, 0.5});
    EXPECT_FALSE(std::isfinite(flat.u) && std::isfinite(flat.v));

    // Collinear p1, p2, p3 in the square-to-quad step.
    float mat[16];
    // The edges from p2 to p1 and to p3 are (-1, -1) and (1, 1). Their cross product is zero, and
    // solving for the perspective entries m[3] and m[7] divides by it.
    WBP_SquareToQuad({0, 0}, {1, 1}, {2, 2}, {3, 3}, mat);
    EXPECT_FALSE(std::isfinite(mat[3]) && std::isfinite(mat[7]));
}

TEST(Warp, SquareToQuadMapsTheUnitSquareRoundTheQuad) {
    // p0..p3 pair with (0,0), (1,0), (1,1), (0,1), going round the square.
    const WBPoint q[4] = {{2, 1}, {6, 1.5}, {7, 5}, {1, 4}};
    float m[16];
    WBP_SquareToQuad(q[0], q[1], q[2], q[3], m);
    const double square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; i++) {
        const double u = square[i][0], v = square[i][1];
        // Points are mapped by dividing by w. With m[15] = 1 this quad has m[3] = -0.05 and m[7] =
        // -0.325, so at (1, 1) w is 0.625 and u is 4.375 / 0.625 = 7.
        const double w = m[3] * u + m[7] * v + m[15];
        EXPECT_NEAR((m[0] * u + m[4] * v + m[12]) / w, q[i].u, 1e-5);
        EXPECT_NEAR((m[1] * u + m[5] * v + m[13]) / w, q[i].v, 1e-5);
    }
    // The z row and column stay those of the identity, so the 4x4 matrix acts on u and v alone.
    for (int i : {2, 6, 8, 9, 11, 14}) EXPECT_EQ(m[i], 0.0f);
    EXPECT_EQ(m[10], 1.0f);
}

}  // namespace
