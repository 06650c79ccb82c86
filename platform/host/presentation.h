// The kit's presentation and the video calls: keeps the picture last presented (what the
// TV shows), writes it out on request, and hands each frame to the chosen presenter.
#pragma once

#include <string>
#include <vector>

#include "gctypes.h"
#include "video/presenter.h"

namespace vantrel {

class Presentation {
public:
    // tvStandard is VI_NTSC, VI_PAL or VI_MPAL.
    void attach(Presenter* presenter, u32 tvStandard, std::string framesDir);
    void initVideo();
    void render();
    void waitVSync();

    u32 tvStandard() const { return tvStandard_; }
    const TvMode& mode() const { return mode_; }
    bool hasPicture() const { return presented_ > 0; }
    const u16* lastPicture() const { return picture_.data(); }
    // Writes the picture last presented; throws ProgramEnd with status 1 when it cannot.
    void writeLastPicture(const std::string& path) const;

private:
    Presenter* presenter_ = nullptr;
    u32 tvStandard_ = 0;
    TvMode mode_{};
    std::string framesDir_;
    std::vector<u16> picture_;
    long presented_ = 0;
};

Presentation& presentation();

const TvMode& tvModeFor(u32 tvStandard);

}  // namespace vantrel
