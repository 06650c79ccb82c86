// The system keeps its state in module-level variables, as on the console, where it runs
// once per power-on. Between runs here, what the application declares (app.h) is set back to
// its start values, and the few variables private to the calibration and drawing screens are
// brought back to rest through the screens' own steps: a frame with the camera Remote on and
// no dot takes a touch under way and lifts the pen. The tracker and the warp start afresh at
// every start-up (WB_Init).
#include "frame_loop.h"

#include <cstdlib>
#include <sstream>

#include "app.h"
#include "fuzzed_source.h"
#include "grrlib.h"
#include "host/calibration_judge.h"
#include "host/controllers.h"
#include "host/degenerate_warning.h"
#include "host/tv_output.h"
#include "pad.h"
#include "program_end.h"
#include "system.h"
#include "video.h"
#include "watch/system_watch.h"

namespace vantrel {

namespace {

// Every Remote on and at rest, no dot anywhere.
class StillRemotes : public InputSource {
   public:
    Sample startup() override { return still(); }
    std::optional<Sample> next() override { return still(); }

   private:
    static Sample still() {
        Sample s;
        for (RemoteState& r : s.remotes) {
            r.connected = true;
            r.accel = kAccelAtRest;
        }
        return s;
    }
};

void settleScreens() {
    StillRemotes still;
    controllers().attach(&still, nullptr);
    PAD_ScanPads();
    WPAD_ScanPads();
    WB_Read();
    calibrationCapture();
    drawingStep();
    controllers().attach(nullptr, nullptr);
}

void resetApplication() {
    state = STATE_TITLE;
    wiimotenum = 0;
    wbwiimotenum = 1;
    wpads = nullptr;
    needsfillscreen = 0;
    tool = 0;
    colorindex = 0;
    msg[0] = '\0';
    numCalibPointsDone = 0;
    for (WBPoint& p : calibPoints2) p = WBPoint{0, 0};
}

}  // namespace

std::vector<u16> runFrameLoop(const uint8_t* data, size_t size) {
    FuzzedSource source(data, size, kFuzzedFramesPerRun);
    tvOutput().attach(nullptr, VI_NTSC, "");
    std::ostringstream messages;
    DegenerateCalibrationWarning warning(messages, nullptr);
    CalibrationJudge judge(messages, nullptr, false);
    tvOutput().setAfterRender([&warning, &judge] {
        const SystemView view = watchSystem();
        warning.afterFrame(view);
        judge.afterFrame(view);
    });
    controllers().attach(&source, nullptr);
    try {
        __crtmain();
    } catch (const ProgramEnd&) {
        // The samples ran out, or HOME or Start ended the program.
    }
    tvOutput().setAfterRender(nullptr);
    const u16* shown = tvOutput().pictureOnShow();
    std::vector<u16> picture(shown, shown + kCanvasWords);

    settleScreens();
    resetApplication();
    std::free(GRRLIB_buffer);
    GRRLIB_buffer = nullptr;
    return picture;
}

}  // namespace vantrel
