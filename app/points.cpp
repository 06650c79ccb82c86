/*
 * Converts points between normalized units and screen or camera units by scaling each axis on its
 * own, without clamping, so a point outside the picture stays outside.
 */
#include "points.h"

#include <cmath>

#include "dimensions.h"

const WBPoint screenDim = {kCanvasWidth, kCanvasHeight};
const WBPoint wiimoteDim = {kCameraWidth, kCameraHeight};
const WBPoint zero = {0, 0};

WBPoint normToScreen(WBPoint pt) {
    return {pt.u * screenDim.u, pt.v * screenDim.v};
}

WBPoint screenToNormXY(float x, float y) {
    return {static_cast<double>(x) / screenDim.u, static_cast<double>(y) / screenDim.v};
}

WBPoint normToWiimote(WBPoint pt) {
    return {pt.u * wiimoteDim.u, pt.v * wiimoteDim.v};
}

WBPoint wiimoteToNorm(WBPoint pt) {
    return {pt.u / wiimoteDim.u, pt.v / wiimoteDim.v};
}

// A point variable holds no point when either coordinate is exactly 0 (-0 included).
int isPointZero(WBPoint pt) {
    return pt.u == 0 || pt.v == 0;
}

// Edges count as inside. boxp1 must hold the smaller coordinates, or nothing matches; a NaN
// coordinate is outside too.
int inbox(WBPoint pt, WBPoint boxp1, WBPoint boxp2) {
    if (!(boxp1.u <= pt.u)) return 0;
    if (!(pt.u <= boxp2.u)) return 0;
    if (!(boxp1.v <= pt.v)) return 0;
    if (!(pt.v <= boxp2.v)) return 0;
    return 1;
}

double distance(WBPoint pt1, WBPoint pt2) {
    const double du = pt1.u - pt2.u;
    const double dv = pt1.v - pt2.v;
    return std::sqrt(du * du + dv * dv);
}
