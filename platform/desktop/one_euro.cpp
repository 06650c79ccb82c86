#include "desktop/one_euro.h"

#include <cmath>
#include <numbers>

namespace vantrel {

const char* smoothingName(Smoothing smoothing) {
    switch (smoothing) {
        case Smoothing::kOff:
            return "off";
        case Smoothing::kLow:
            return "low";
        case Smoothing::kHigh:
            return "high";
    }
    return "off";
}

// Chosen from bench_pen_filter's figures: low takes a still pen's jitter from about 3 pixels
// of a 1080-line screen to under 1 and follows a writing pen within about 10 ms; high steadies
// it further for about twice the lag.
OneEuroSettings smoothingSettings(Smoothing smoothing) {
    switch (smoothing) {
        case Smoothing::kOff:
            return {};
        case Smoothing::kLow:
            return {1.0, 16.0, 1.0};
        case Smoothing::kHigh:
            return {0.3, 6.0, 1.0};
    }
    return {};
}

OneEuroFilter::OneEuroFilter(OneEuroSettings settings, double framesPerSecond, double unit)
    : settings_(settings), rate_(framesPerSecond), unit_(unit > 0 ? unit : 1) {}

// The weight of the new value in a first-order low-pass at `cutoffHz`, sampled at the rate.
double OneEuroFilter::alpha(double cutoffHz) const {
    const double tau = 1.0 / (2.0 * std::numbers::pi * cutoffHz);
    return 1.0 / (1.0 + tau * rate_);
}

FilterPoint OneEuroFilter::filter(FilterPoint p) {
    if (settings_.minCutoffHz <= 0) return p;
    if (!started_) {
        started_ = true;
        value_ = p;
        speed_ = {};
        return p;
    }
    const double ad = alpha(settings_.derivativeCutoffHz);
    const FilterPoint rawSpeed{(p.x - value_.x) * rate_, (p.y - value_.y) * rate_};
    speed_.x += ad * (rawSpeed.x - speed_.x);
    speed_.y += ad * (rawSpeed.y - speed_.y);
    const double speed = std::hypot(speed_.x, speed_.y) / unit_;
    const double a = alpha(settings_.minCutoffHz + settings_.beta * speed);
    value_.x += a * (p.x - value_.x);
    value_.y += a * (p.y - value_.y);
    return value_;
}

}  // namespace vantrel
