#include "degenerate_warning.h"

#include <array>
#include <cmath>
#include <ostream>

namespace vantrel {

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

bool finite(const NormPoint& p) {
    return std::isfinite(p.u) && std::isfinite(p.v);
}

// Three points on one line, two of them equal included: the sine of the angle at `a` is
// below what rounding leaves of an exact zero. Any three camera pixels not on one line are
// far above it.
bool collinear(const NormPoint& a, const NormPoint& b, const NormPoint& c) {
    const double abU = b.u - a.u, abV = b.v - a.v, acU = c.u - a.u, acV = c.v - a.v;
    const double lengths = std::hypot(abU, abV) * std::hypot(acU, acV);
    return !(std::fabs(abU * acV - abV * acU) > 1e-9 * lengths);
}

// Four corners in general position: no three on one line.
bool generalPosition(const NormPoint p[4]) {
    for (int i = 0; i < 4; i++)
        if (!finite(p[i])) return false;
    return !collinear(p[0], p[1], p[2]) && !collinear(p[0], p[1], p[3]) &&
           !collinear(p[0], p[2], p[3]) && !collinear(p[1], p[2], p[3]);
}

// The projective map of the unit square's corners (0,0), (1,0), (1,1), (0,1) onto p0..p3,
// acting on column vectors (u, v, 1).
Matrix squareToQuad(const NormPoint& p0, const NormPoint& p1, const NormPoint& p2,
                    const NormPoint& p3) {
    const double sx = p0.u - p1.u + p2.u - p3.u, sy = p0.v - p1.v + p2.v - p3.v;
    const double dx1 = p1.u - p2.u, dx2 = p3.u - p2.u, dy1 = p1.v - p2.v, dy2 = p3.v - p2.v;
    const double den = dx1 * dy2 - dx2 * dy1;
    const double g = (sx * dy2 - dx2 * sy) / den, h = (dx1 * sy - sx * dy1) / den;
    return {{{p1.u - p0.u + g * p1.u, p3.u - p0.u + h * p3.u, p0.u},
             {p1.v - p0.v + g * p1.v, p3.v - p0.v + h * p3.v, p0.v},
             {g, h, 1}}};
}

Matrix inverse(const Matrix& m) {
    Matrix adj;
    for (size_t r = 0; r < 3; r++)
        for (size_t c = 0; c < 3; c++) {
            const size_t r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            adj[r][c] = m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1];
        }
    const double det = m[0][0] * adj[0][0] + m[0][1] * adj[1][0] + m[0][2] * adj[2][0];
    for (auto& row : adj)
        for (double& x : row) x /= det;
    return adj;
}

Matrix product(const Matrix& a, const Matrix& b) {
    Matrix out{};
    for (size_t r = 0; r < 3; r++)
        for (size_t c = 0; c < 3; c++)
            for (size_t k = 0; k < 3; k++) out[r][c] += a[r][k] * b[k][c];
    return out;
}

bool onCanvas(const Matrix& warp, double u, double v) {
    const double w = warp[2][0] * u + warp[2][1] * v + warp[2][2];
    const double x = (warp[0][0] * u + warp[0][1] * v + warp[0][2]) / w;
    const double y = (warp[1][0] * u + warp[1][1] * v + warp[1][2]) / w;
    return x >= 0 && x < 1 && y >= 0 && y < 1;
}

bool inCameraPicture(const NormPoint& p) {
    return p.u >= 0 && p.u < 1 && p.v >= 0 && p.v < 1;
}

// The corners as callers give them (top-left, top-right, bottom-left, bottom-right) round
// the square.
Matrix roundSquare(const NormPoint p[4]) {
    return squareToQuad(p[0], p[1], p[3], p[2]);
}

}  // namespace

bool calibrationCanDraw(const NormPoint captures[4], const NormPoint targets[4]) {
    if (!generalPosition(captures) || !generalPosition(targets)) return false;
    const Matrix warp = product(roundSquare(targets), inverse(roundSquare(captures)));
    for (const auto& row : warp)
        for (double x : row)
            if (!std::isfinite(x)) return false;
    // Each capture the camera could have seen lands on its target.
    for (int i = 0; i < 4; i++)
        if (inCameraPicture(captures[i]) && onCanvas(warp, captures[i].u, captures[i].v))
            return true;
    // Captures from beyond the camera's picture (only a script can make them): look across it.
    constexpr int kSteps = 32;
    for (int i = 0; i <= kSteps; i++)
        for (int j = 0; j <= kSteps; j++)
            if (onCanvas(warp, static_cast<double>(i) / kSteps, static_cast<double>(j) / kSteps))
                return true;
    return false;
}

const char* const DegenerateCalibrationWarning::kTitleText =
    "The calibration cannot draw: press A to calibrate again";

DegenerateCalibrationWarning::DegenerateCalibrationWarning(std::ostream& messages,
                                                           Presenter* presenter)
    : messages_(messages), presenter_(presenter) {}

void DegenerateCalibrationWarning::afterFrame(const SystemView& view) {
    const bool drawing = view.mode == SystemView::Mode::kDrawing;
    if (drawing && !drawing_ && view.capturesDone == 4 &&
        !calibrationCanDraw(view.captures, view.targets)) {
        messages_ << "vantrel: the calibration is degenerate (touches at the same spot, or three "
                     "on one line), so the pen cannot draw on the canvas; press A to calibrate "
                     "again\n";
        if (presenter_ != nullptr) presenter_->showStatus(kTitleText, 0);
        warned_ = true;
    }
    if (!drawing && warned_) {
        if (presenter_ != nullptr) presenter_->showStatus("", 0);
        warned_ = false;
    }
    drawing_ = drawing;
}

}  // namespace vantrel
