/*
 * Carries the kit's video calls to one shared TvOutput, through the plain functions at the end.
 * attach comes first, as it chooses the presenter and the TV standard that initVideo looks up.
 * Each render then copies the drawing buffer, saves it when a frames folder is set, presents it
 * and runs the after-render hook.
 */
#include "tv_output.h"

#include <cstdio>

#include "files/png_file.h"
#include "grrlib.h"
#include "program_end.h"
#include "signals.h"
#include "video.h"

namespace vantrel {

TvOutput& tvOutput() {
    static TvOutput instance;
    return instance;
}

void TvOutput::attach(Presenter* presenter, u32 tvStandard, std::string framesDir) {
    presenter_ = presenter;
    tvStandard_ = tvStandard;
    framesDir_ = std::move(framesDir);
    // Attaching clears the hook, so setAfterRender has to be called after it.
    afterRender_ = nullptr;
    picture_.assign(kCanvasWords, 0x0000);
    presented_ = 0;
}

void TvOutput::initVideo() {
    mode_ = &tvModeFor(VIDEO_GetCurrentTvMode());
    if (presenter_ != nullptr) presenter_->open(*mode_);
}

void TvOutput::render() {
    // Without a drawing buffer nothing is shown or counted, and hasPicture() does not change.
    if (GRRLIB_buffer == nullptr) return;
    // A copy, so that drawing the next frame does not alter the picture on show.
    picture_.assign(GRRLIB_buffer, GRRLIB_buffer + kCanvasWords);
    if (!framesDir_.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06ld.png", presented_);
        const std::string path = framesDir_ + name;
        std::string error;
        // Frames are the program's own names: whatever has one is replaced, a link itself.
        if (!writePng(path, picture_.data(), &error, PngUse::kFrame))
            throw ProgramEnd{kExitFailure, "cannot write " + path + ": " + error};
    }
    presented_++;
    if (presenter_ != nullptr) presenter_->present(picture_.data());
    if (afterRender_) afterRender_();
}

void TvOutput::waitVSync() {
    if (presenter_ != nullptr) presenter_->waitVSync();
    // Checked after the wait, so a caught signal ends the session between frames, by an exception
    // that leaves through VIDEO_WaitVSync.
    endIfSignalled();
}

void TvOutput::writePictureOnShow(const std::string& path) const {
    std::string error;
    if (!writePng(path, picture_.data(), &error, PngUse::kKept))
        throw ProgramEnd{kExitFailure, "cannot write " + path + ": " + error};
}

}  // namespace vantrel

using vantrel::tvOutput;

void VIDEO_Init(void) {}
void VIDEO_WaitVSync(void) {
    tvOutput().waitVSync();
}
u32 VIDEO_GetCurrentTvMode(void) {
    return tvOutput().tvStandard();
}

void GRRLIB_InitVideo(void) {
    tvOutput().initVideo();
}
void GRRLIB_Start(void) {}
void GRRLIB_Render(void) {
    tvOutput().render();
}
