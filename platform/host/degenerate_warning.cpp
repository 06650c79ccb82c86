#include "degenerate_warning.h"

#include <cmath>
#include <ostream>

#include "projective.h"

namespace vantrel {

namespace {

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

bool onCanvas(const Matrix3& warp, double u, double v) {
    const Homogeneous p = apply(warp, u, v);
    const double x = p.x / p.w, y = p.y / p.w;
    return x >= 0 && x < 1 && y >= 0 && y < 1;
}

bool inCameraPicture(const NormPoint& p) {
    return p.u >= 0 && p.u < 1 && p.v >= 0 && p.v < 1;
}

}  // namespace

bool calibrationCanDraw(const NormPoint captures[4], const NormPoint targets[4]) {
    if (!generalPosition(captures) || !generalPosition(targets)) return false;
    const Matrix3 warp = cornersOnto(captures, targets);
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
