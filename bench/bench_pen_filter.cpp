// What the desktop pen's smoothing does, in figures: the jitter of a pen held still and the
// lag of one moving, with each --smooth setting (off is what the camera gives).
//
//   bench_pen_filter [SCREEN_HEIGHT] [PIXELS_PER_CAMERA_PIXEL]
//
// The pen is seen as the Wii Remote's camera sees it: whole camera pixels, the spot wobbling
// by about a pixel (Gaussian, sigma 0.5 camera pixels, on each axis) from frame to frame, at
// the desktop mode's 100 frames a second. A camera that sees a 1920 x 1080 screen about 520
// camera pixels wide makes one camera pixel about 3.7 screen pixels, the default here.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "desktop/one_euro.h"

namespace {

using vantrel::FilterPoint;
using vantrel::OneEuroFilter;
using vantrel::Smoothing;

constexpr double kRate = 100;
constexpr double kCameraSigma = 0.5;

struct Figures {
    double stillRms = 0;   // screen pixels from where the pen is
    double stillSpan = 0;  // the widest the still pointer wanders, across
    double lagPixels = 0;  // behind the pen along its way, on average
    double lagMs = 0;
    double worstPixels = 0;  // the farthest from the pen while moving
};

// The camera's view of a pen at `x`, `y` screen pixels: rounded to whole camera pixels.
struct Camera {
    double scale;  // screen pixels a camera pixel
    std::mt19937 random{12345};
    std::normal_distribution<double> wobble{0, kCameraSigma};
    FilterPoint see(double x, double y) {
        const double cx = std::round(x / scale + wobble(random));
        const double cy = std::round(y / scale + wobble(random));
        return {cx * scale, cy * scale};
    }
};

Figures measure(Smoothing smoothing, double height, double scale, double speed) {
    Figures f;
    Camera camera{scale};
    OneEuroFilter filter(vantrel::smoothingSettings(smoothing), kRate, height);
    // Still, two seconds, after half a second to settle.
    const double x0 = 960.3, y0 = 540.6;
    double sum = 0, low = 1e9, high = -1e9;
    int n = 0;
    for (int i = 0; i < 250; i++) {
        const FilterPoint p = filter.filter(camera.see(x0, y0));
        if (i < 50) continue;
        sum += (p.x - x0) * (p.x - x0) + (p.y - y0) * (p.y - y0);
        low = std::min(low, p.x);
        high = std::max(high, p.x);
        n++;
    }
    f.stillRms = std::sqrt(sum / n);
    f.stillSpan = high - low;
    // Moving across at `speed` screen heights a second, after the first quarter second.
    filter.reset();
    double lag = 0, worst = 0;
    n = 0;
    const double step = speed * height / kRate;
    for (int i = 0; i < 150; i++) {
        const double x = 100 + step * i;
        const FilterPoint p = filter.filter(camera.see(x, y0));
        if (i < 25) continue;
        lag += x - p.x;
        worst = std::max(worst, std::hypot(x - p.x, y0 - p.y));
        n++;
    }
    f.lagPixels = lag / n;
    f.lagMs = f.lagPixels / (speed * height) * 1000;
    f.worstPixels = worst;
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const double height = argc > 1 ? std::atof(argv[1]) : 1080;
    const double scale = argc > 2 ? std::atof(argv[2]) : 3.7;
    if (!(height > 0) || !(scale > 0)) {
        std::fprintf(stderr, "usage: %s [SCREEN_HEIGHT] [PIXELS_PER_CAMERA_PIXEL]\n", argv[0]);
        return 2;
    }
    std::printf(
        "The pen's position at 100 frames a second on a screen %.0f pixels high, %.1f "
        "screen pixels a camera pixel\n\n",
        height, scale);
    std::printf("%-8s %13s %12s | %-31s | %-31s\n", "--smooth", "still: jitter", "still: span",
                "moving 0.5 heights/s: lag, worst", "moving 2 heights/s: lag, worst");
    for (Smoothing s : {Smoothing::kOff, Smoothing::kLow, Smoothing::kHigh}) {
        const Figures slow = measure(s, height, scale, 0.5);
        const Figures fast = measure(s, height, scale, 2.0);
        std::printf(
            "%-8s %10.2f px %9.1f px | %5.1f px %5.1f ms %8.1f px | %5.1f px %5.1f ms %8.1f "
            "px\n",
            vantrel::smoothingName(s), slow.stillRms, slow.stillSpan, slow.lagPixels, slow.lagMs,
            slow.worstPixels, fast.lagPixels, fast.lagMs, fast.worstPixels);
    }
    std::printf(
        "\njitter: root mean square distance from the pen held still; span: how far "
        "the pointer wanders across; lag: how far behind the moving pen, on average "
        "(and in time); worst: the farthest from it.\n");
    return 0;
}
