/*
 * Keeps a copy of the last rendered canvas and passes it to the presenter, with the C video
 * functions at the end forwarding to one shared instance. attach comes first, as it sets the
 * presenter, the standard and a picture of zeros. Each render then copies the canvas, writes it as
 * a numbered frame if a folder is set, and presents it; without a presenter it is still kept and
 * counted.
 */
#include "presentation.h"

#include <cstdio>

#include "grrlib.h"
#include "interrupt.h"
#include "program_end.h"
#include "video.h"
#include "video/png.h"

namespace vantrel {

namespace {
const TvMode kNtsc = {"TVNtsc480IntDf", 640, 480, 60};
const TvMode kPal = {"TVPal528IntDf", 640, 528, 50};
const TvMode kMpal = {"TVMpal480IntDf", 640, 480, 60};
}  // namespace

const TvMode& tvModeFor(u32 tvStandard) {
    switch (tvStandard) {
        case VI_PAL: return kPal;
        case VI_MPAL: return kMpal;
        default: return kNtsc;  // NTSC and any other report
    }
}

Presentation& presentation() {
    static Presentation instance;
    return instance;
}

void Presentation::attach(Presenter* presenter, u32 tvStandard, std::string framesDir) {
    presenter_ = presenter;
    tvStandard_ = tvStandard;
    framesDir_ = std::move(framesDir);
    picture_.assign(kCanvasWidth * kCanvasHeight, 0x0000);
    presented_ = 0;
}

void Presentation::initVideo() {
    mode_ = tvModeFor(VIDEO_GetCurrentTvMode());
    if (presenter_ != nullptr) presenter_->open(mode_);
}

void Presentation::render() {
    // Without a canvas the frame is neither counted nor shown.
    if (GRRLIB_buffer == nullptr) return;
    picture_.assign(GRRLIB_buffer, GRRLIB_buffer + kCanvasWidth * kCanvasHeight);
    if (!framesDir_.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06ld.png", presented_);
        // Written before the count goes up, so the first file is frame-000000.png. A failed write
        // throws, and that picture is not presented.
        writeLastPicture(framesDir_ + name);
    }
    presented_++;
    if (presenter_ != nullptr) presenter_->present(picture_.data());
}

void Presentation::waitVSync() {
    if (presenter_ != nullptr) presenter_->waitVSync();
    // An interrupt ends the program from inside its wait for the next frame, with a success status
    // and no message.
    if (interrupted()) throw ProgramEnd{kExitOk, ""};
}

void Presentation::writeLastPicture(const std::string& path) const {
    std::string error;
    if (!writePng(path, picture_.data(), &error))
        throw ProgramEnd{kExitFailure, "cannot write " + path + ": " + error};
}

}  // namespace vantrel

using vantrel::presentation;

void VIDEO_Init(void) {}
void VIDEO_WaitVSync(void) { presentation().waitVSync(); }
u32 VIDEO_GetCurrentTvMode(void) { return presentation().tvStandard(); }

void GRRLIB_InitVideo(void) { presentation().initVideo(); }
void GRRLIB_Start(void) {}
void GRRLIB_Render(void) { presentation().render(); }
