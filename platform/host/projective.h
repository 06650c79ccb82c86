// Projective maps of the plane in double precision, for the features that look at a
// calibration from outside the system (whose own warp is single precision, and its own).
#pragma once

#include <array>

#include "watch/system_watch.h"

namespace vantrel {

// Acting on column vectors (u, v, 1).
using Matrix3 = std::array<std::array<double, 3>, 3>;

// The map of the unit square's corners (0,0), (1,0), (1,1), (0,1) onto the corners as a
// calibration gives them (top-left, top-right, bottom-left, bottom-right).
Matrix3 squareOnto(const NormPoint corners[4]);
Matrix3 inverse(const Matrix3& m);
Matrix3 product(const Matrix3& a, const Matrix3& b);

// The map from `from`'s corners onto `to`'s, corner for corner.
Matrix3 cornersOnto(const NormPoint from[4], const NormPoint to[4]);

// (u, v) mapped, before the division by w.
struct Homogeneous {
    double x, y, w;
};
Homogeneous apply(const Matrix3& m, double u, double v);

}  // namespace vantrel
