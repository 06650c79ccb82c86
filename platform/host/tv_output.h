// What the TV shows: the kit's video calls (GRRLIB_InitVideo, GRRLIB_Render, VIDEO_*). Keeps
// the picture last presented, writes it out on request, and hands each frame to the chosen
// presenter.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dimensions.h"
#include "gctypes.h"
#include "video/presenter.h"

namespace vantrel {

class TvOutput {
   public:
    // tvStandard is VI_NTSC, VI_PAL or VI_MPAL.
    void attach(Presenter* presenter, u32 tvStandard, std::string framesDir);
    // Runs after each picture is presented, with the picture on show: where the features
    // around the system look at each frame.
    void setAfterRender(std::function<void()> afterRender) {
        afterRender_ = std::move(afterRender);
    }
    Presenter* presenter() const { return presenter_; }
    void initVideo();
    void render();
    void waitVSync();

    u32 tvStandard() const { return tvStandard_; }
    const TvMode& mode() const { return *mode_; }
    bool hasPicture() const { return presented_ > 0; }
    const u16* pictureOnShow() const { return picture_.data(); }
    // Writes the picture on show as a PNG; throws ProgramEnd with status 1 when it cannot.
    void writePictureOnShow(const std::string& path) const;

   private:
    Presenter* presenter_ = nullptr;
    u32 tvStandard_ = 0;
    const TvMode* mode_ = &kTvNtsc;
    std::string framesDir_;
    std::vector<u16> picture_;
    long presented_ = 0;
    std::function<void()> afterRender_;
};

TvOutput& tvOutput();

}  // namespace vantrel
