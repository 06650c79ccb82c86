// The sizes every part of the program shares: the canvas, the IR camera's picture, and the
// TV modes the kit chooses from the console's TV standard.
#pragma once

#include "gctypes.h"
#include "video.h"

constexpr int kCanvasWidth = 640;
constexpr int kCanvasHeight = 480;
constexpr int kCanvasWords = kCanvasWidth * kCanvasHeight;

constexpr int kCameraWidth = 1024;
constexpr int kCameraHeight = 768;

struct TvMode {
    const char* name;
    int width;  // frame size
    int height;
    int rate;  // retraces per second
};

constexpr TvMode kTvNtsc = {"TVNtsc480IntDf", 640, 480, 60};
constexpr TvMode kTvPal = {"TVPal528IntDf", 640, 528, 50};
constexpr TvMode kTvMpal = {"TVMpal480IntDf", 640, 480, 60};

// NTSC for any standard other than PAL and PAL-M.
constexpr const TvMode& tvModeFor(u32 tvStandard) {
    return tvStandard == VI_PAL ? kTvPal : tvStandard == VI_MPAL ? kTvMpal : kTvNtsc;
}
