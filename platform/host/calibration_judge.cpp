#include "calibration_judge.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "degenerate_warning.h"
#include "dimensions.h"
#include "projective.h"

namespace vantrel {

namespace {

// The longer line needs a little longer to read than the lesson's messages.
constexpr int kSaySeconds = 8;

// Which way the path a -> b -> c turns, in camera pixels: positive, negative or 0.
double turn(const NormPoint& a, const NormPoint& b, const NormPoint& c) {
    const double abX = (b.u - a.u) * kCameraWidth, abY = (b.v - a.v) * kCameraHeight;
    const double bcX = (c.u - b.u) * kCameraWidth, bcY = (c.v - b.v) * kCameraHeight;
    return abX * bcY - abY * bcX;
}

// The smaller of the two factors by which the 2 x 2 map [[a, b], [c, d]] stretches lengths.
double leastStretch(double a, double b, double c, double d) {
    const double sum = a * a + b * b + c * c + d * d, det = std::fabs(a * d - b * c);
    const double largest =
        std::sqrt((sum + std::sqrt(std::max(0.0, sum * sum - 4 * det * det))) / 2);
    return largest > 0 ? det / largest : 0;
}

// Camera pixels per board pixel where the map from the board to the camera is least fine, at
// the worst of the four targets.
double worstFineness(const NormPoint captures[4], const NormPoint targets[4]) {
    const Matrix3 m = cornersOnto(targets, captures);
    // Camera pixels across or down per board pixel across or down, for normalized steps.
    constexpr double kAcrossPerAcross = static_cast<double>(kCameraWidth) / kCanvasWidth;
    constexpr double kAcrossPerDown = static_cast<double>(kCameraWidth) / kCanvasHeight;
    constexpr double kDownPerAcross = static_cast<double>(kCameraHeight) / kCanvasWidth;
    constexpr double kDownPerDown = static_cast<double>(kCameraHeight) / kCanvasHeight;
    double worst = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 4; i++) {
        const Homogeneous p = apply(m, targets[i].u, targets[i].v);
        const double w2 = p.w * p.w;
        // The derivatives of the normalized map, each scaled from the board's pixels to the
        // camera's.
        const double xu = (m[0][0] * p.w - p.x * m[2][0]) / w2 * kAcrossPerAcross;
        const double xv = (m[0][1] * p.w - p.x * m[2][1]) / w2 * kAcrossPerDown;
        const double yu = (m[1][0] * p.w - p.y * m[2][0]) / w2 * kDownPerAcross;
        const double yv = (m[1][1] * p.w - p.y * m[2][1]) / w2 * kDownPerDown;
        worst = std::min(worst, leastStretch(xu, xv, yu, yv));
    }
    return std::isfinite(worst) ? worst : 0;
}

std::string percent(double share) {
    return std::to_string(std::lround(share * 100)) + " %";
}

std::string tenths(double value) {
    // A script's camera positions may lie far outside the picture.
    const long t = std::lround(std::clamp(value, 0.0, 999.9) * 10);
    return std::to_string(t / 10) + "." + std::to_string(t % 10);
}

}  // namespace

CalibrationJudgement judgeCalibration(const NormPoint captures[4], const NormPoint targets[4]) {
    CalibrationJudgement j;
    if (!calibrationCanDraw(captures, targets)) return j;
    // Round the quadrilateral: top-left, top-right, bottom-right, bottom-left. Touched in the
    // targets' order, it turns the same way at every corner.
    const NormPoint round[4] = {captures[0], captures[1], captures[3], captures[2]};
    int positive = 0, negative = 0;
    double area = 0;
    for (int i = 0; i < 4; i++) {
        const NormPoint &a = round[i], &b = round[(i + 1) % 4], &c = round[(i + 2) % 4];
        const double t = turn(a, b, c);
        positive += t > 0 ? 1 : 0;
        negative += t < 0 ? 1 : 0;
        area += a.u * b.v - b.u * a.v;
    }
    if (positive != 4 && negative != 4) {
        j.verdict = CalibrationJudgement::Verdict::kOutOfOrder;
        return j;
    }
    j.share = std::min(1.0, std::fabs(area) / 2);
    j.fineness = worstFineness(captures, targets);
    j.verdict = j.share >= CalibrationJudge::kGoodShare   ? CalibrationJudgement::Verdict::kGood
                : j.share >= CalibrationJudge::kPoorShare ? CalibrationJudgement::Verdict::kFair
                                                          : CalibrationJudgement::Verdict::kPoor;
    return j;
}

const char* const CalibrationJudge::kOutOfOrderText =
    "The touches were out of order: press A, then touch top left, top right, bottom left, "
    "bottom right";

CalibrationJudge::CalibrationJudge(std::ostream& messages, Presenter* presenter,
                                   bool simulatedCamera)
    : messages_(messages), presenter_(presenter), simulatedCamera_(simulatedCamera) {}

void CalibrationJudge::afterFrame(const SystemView& view) {
    const bool drawing = view.mode == SystemView::Mode::kDrawing;
    if (drawing && !drawing_ && view.capturesDone == 4)
        say(judgeCalibration(view.captures, view.targets));
    if (!drawing && warned_) {
        if (presenter_ != nullptr) presenter_->showStatus("", 0);
        warned_ = false;
    }
    drawing_ = drawing;
}

void CalibrationJudge::say(const CalibrationJudgement& judgement) {
    using Verdict = CalibrationJudgement::Verdict;
    switch (judgement.verdict) {
        case Verdict::kCannotDraw:
            return;
        case Verdict::kOutOfOrder:
            messages_ << "vantrel: the calibration's touches were out of the targets' order (the "
                         "four make a crossed or folded shape), so the pen draws away from where "
                         "it touches; the targets go top left, top right, bottom left, bottom "
                         "right, each as it turns yellow; press A to calibrate again\n";
            if (presenter_ != nullptr) presenter_->showStatus(kOutOfOrderText, 0);
            warned_ = true;
            return;
        case Verdict::kGood:
        case Verdict::kFair:
        case Verdict::kPoor:
            break;
    }
    const std::string closer = simulatedCamera_ ? "--sim-view puts the simulated camera closer"
                                                : "move the Remote closer or aim it better";
    std::string verdict, advice;
    if (judgement.verdict == Verdict::kGood) {
        verdict = "good";
    } else if (judgement.verdict == Verdict::kFair) {
        verdict = "fair";
        advice = "about " + percent(kGoodShare) + " works well: " + closer;
    } else {
        verdict = "poor";
        advice = "under " + percent(kPoorShare) +
                 " the pen is seen coarsely and may be lost "
                 "near the edges: " +
                 closer;
    }
    const std::string share = percent(judgement.share), fine = tenths(judgement.fineness);
    messages_ << "vantrel: calibrated: the four touches take " << share
              << " of the camera's view, and the camera sees " << fine
              << " of its pixels per board pixel at the worst corner (" << verdict
              << (advice.empty() ? "" : "; " + advice) << ")\n";
    // Short enough for one line over the picture's bottom edge when good, below the arrows.
    if (presenter_ != nullptr)
        presenter_->showStatus("Calibrated: " + share + " of the camera's view, " + fine +
                                   " px per board px: " + verdict +
                                   (judgement.verdict == Verdict::kGood ? "" : "; " + closer),
                               kSaySeconds);
}

}  // namespace vantrel
