// Where the system is, for the features around it (saving the board, coming back to a
// calibration, warning of a calibration that cannot draw): its mode, the Remotes' roles and
// the calibration. Read once a frame, after the frame's picture is presented; never written,
// so that what the system draws and does stays its own. Also the font it prints in.
#pragma once

#include "gctypes.h"
#include "glyph_table.h"
#include "wpad.h"

namespace vantrel {

struct NormPoint {
    double u = 0;
    double v = 0;
};

struct SystemView {
    enum class Mode { kTitle, kTest, kCalibrating, kDrawing };
    Mode mode = Mode::kTitle;
    int cameraChannel = 1;
    int buttonChannel = 0;
    int capturesDone = 0;      // calibration captures made in the pass under way or last made
    NormPoint captures[4];     // where the camera saw the pen, in normalized camera coordinates
    NormPoint targets[4];      // the targets, in normalized screen coordinates
    ir_dot_t cameraDots[4];    // the camera Remote's four slots as the tracker read them
    bool dotIsStatic[4] = {};  // whether the tracker counts each slot's dot as a static light
};

SystemView watchSystem();

// The system's text font, for the window's own lines.
GlyphTable systemFont();

}  // namespace vantrel
