// The perspective warp: quad-to-square of the source corners times square-to-quad of the
// destination corners, kept in single precision and recomputed only after a corner changed.
// The formulas are evaluated in the order written, left to right, without fused
// multiply-adds (see CMakeLists.txt).
#include "warp_internal.h"

// Carries a point from one four-cornered area to another, with one warp shared by the whole
// program. The setters only store corners and mark the matrices stale; the next WB_Warp rebuilds
// them, so setting both quads costs one computation. Corner i of the source lands on corner i of
// the destination.
static WBPoint src[4];
static WBPoint dst[4];
static float srcMat[16];
static float dstMat[16];
static float warpMat[16];
static int dirty = 0;
static unsigned computeCount = 0;

// Sends (0,0), (1,0), (1,1), (0,1) to p0..p3, so the corners run around the edge. Points are row
// vectors: x uses entries 0, 4, 12, y uses 1, 5, 13, and the divisor 3, 7, 15. Corners (0,0),
// (1,0), (2,2), (0,1) give den = -3 and g = h = -1/3, and (1,1) maps to (2/3)/(1/3) = 2 on both
// axes.
void WBP_SquareToQuad(WBPoint p0, WBPoint p1, WBPoint p2, WBPoint p3, float* mat) {
    const double x0 = p0.u, y0 = p0.v, x1 = p1.u, y1 = p1.v;
    const double x2 = p2.u, y2 = p2.v, x3 = p3.u, y3 = p3.v;
    const float dx1 = static_cast<float>(x1 - x2);
    const float dy1 = static_cast<float>(y1 - y2);
    const float dx2 = static_cast<float>(x3 - x2);
    const float dy2 = static_cast<float>(y3 - y2);
    const float sx = static_cast<float>(x0 - x1 + x2 - x3);
    const float sy = static_cast<float>(y0 - y1 + y2 - y3);
    // Zero when p1, p2 and p3 lie on one line; the divisions then put infinities or NaN in the
    // matrix. A parallelogram has sx = sy = 0, hence no perspective.
    const float den = dx1 * dy2 - dx2 * dy1;
    const float g = (sx * dy2 - dx2 * sy) / den;
    const float h = (dx1 * sy - sx * dy1) / den;
    const float a = static_cast<float>(x1 - x0 + g * x1);
    const float b = static_cast<float>(x3 - x0 + h * x3);
    const float d = static_cast<float>(y1 - y0 + g * y1);
    const float e = static_cast<float>(y3 - y0 + h * y3);
    const float c = static_cast<float>(x0);
    const float f = static_cast<float>(y0);
    const float m[16] = {a, d, 0, g, b, e, 0, h, 0, 0, 1, 0, c, f, 0, 1};
    for (int i = 0; i < 16; i++) mat[i] = m[i];
}

void WBP_QuadToSquare(WBPoint p0, WBPoint p1, WBPoint p2, WBPoint p3, float* mat) {
    WBP_SquareToQuad(p0, p1, p2, p3, mat);
    const float a = mat[0], d = mat[1], g = mat[3];
    const float b = mat[4], e = mat[5], h = mat[7];
    const float c = mat[12], f = mat[13];
    // Inverts the 3 x 3 part through its cofactors, divided by the determinant below.
    const float A = e - f * h, B = c * h - b, C = b * f - c * e;
    const float D = f * g - d, E = a - c * g, F = c * d - a * f;
    const float G = d * h - e * g, H = b * g - a * h, I = a * e - b * d;
    const float idet = 1.0f / (a * A + b * D + c * G);
    const float m[16] = {A * idet, D * idet, 0, G * idet, B * idet, E * idet, 0, H * idet,
                         0,        0,        1, 0,        C * idet, F * idet, 0, I * idet};
    for (int i = 0; i < 16; i++) mat[i] = m[i];
}

// resMat must not overlap either input, which are still read while it is written.
void WBP_MultMats(float* srcMatrix, float* dstMatrix, float* resMat) {
    for (int r = 0; r < 4; r++) {
        const int ri = 4 * r;
        for (int c = 0; c < 4; c++) {
            resMat[ri + c] = srcMatrix[ri] * dstMatrix[c] + srcMatrix[ri + 1] * dstMatrix[4 + c] +
                             srcMatrix[ri + 2] * dstMatrix[8 + c] +
                             srcMatrix[ri + 3] * dstMatrix[12 + c];
        }
    }
}

void WBP_WarpCompute(void) {
    WBP_QuadToSquare(src[0], src[1], src[2], src[3], srcMat);
    WBP_SquareToQuad(dst[0], dst[1], dst[2], dst[3], dstMat);
    WBP_MultMats(srcMat, dstMat, warpMat);
    dirty = 0;
    computeCount++;
}

void WB_WarpSetSource(WBPoint p0, WBPoint p1, WBPoint p2, WBPoint p3) {
    src[0] = p0;
    src[1] = p1;
    src[2] = p2;
    src[3] = p3;
    dirty = 1;
}

void WB_WarpSetDest(WBPoint p0, WBPoint p1, WBPoint p2, WBPoint p3) {
    dst[0] = p0;
    dst[1] = p1;
    dst[2] = p2;
    dst[3] = p3;
    dirty = 1;
}

void WB_WarpSetIdentity(void) {
    // p2 and p3 are swapped against the order around the edge, but both quads share the swap, so
    // it cancels in the product.
    const WBPoint p0 = {0, 0}, p1 = {1, 0}, p2 = {0, 1}, p3 = {1, 1};
    WB_WarpSetSource(p0, p1, p2, p3);
    WB_WarpSetDest(p0, p1, p2, p3);
    WBP_WarpCompute();
}

WBPoint WB_Warp(WBPoint p) {
    // Corners must have been set once before this, since the matrices start as all zeros.
    if (dirty) WBP_WarpCompute();
    const double u = p.u, v = p.v;
    float result[3];
    result[0] =
        static_cast<float>(double(warpMat[0]) * u + double(warpMat[4]) * v + double(warpMat[12]));
    result[1] =
        static_cast<float>(double(warpMat[1]) * u + double(warpMat[5]) * v + double(warpMat[13]));
    result[2] =
        static_cast<float>(double(warpMat[3]) * u + double(warpMat[7]) * v + double(warpMat[15]));
    WBPoint retval;
    // The perspective divide, done in single precision.
    retval.u = result[0] / result[2];
    retval.v = result[1] / result[2];
    return retval;
}

// Points at the live matrix, which lags behind the corners until the next computation.
const float* WBP_SourceMatrix(void) {
    return srcMat;
}
const float* WBP_DestMatrix(void) {
    return dstMat;
}
const float* WBP_WarpMatrix(void) {
    return warpMat;
}
unsigned WBP_ComputeCount(void) {
    return computeCount;
}
