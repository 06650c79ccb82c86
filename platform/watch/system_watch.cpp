// The one file of the platform that reads the system's own state (see system_watch.h).
#include "watch/system_watch.h"

#include <iterator>

#include "app.h"
#include "font5.h"

namespace vantrel {

SystemView watchSystem() {
    SystemView view;
    switch (state) {
        case STATE_TITLE:
            view.mode = SystemView::Mode::kTitle;
            break;
        case STATE_TEST:
            view.mode = SystemView::Mode::kTest;
            break;
        case STATE_CALIBRATING:
            view.mode = SystemView::Mode::kCalibrating;
            break;
        // Any state without a case of its own counts as drawing.
        default:
            view.mode = SystemView::Mode::kDrawing;
            break;
    }
    view.cameraChannel = wbwiimotenum;
    view.buttonChannel = wiimotenum;
    view.capturesDone = numCalibPointsDone;
    for (int i = 0; i < 4; i++) {
        view.captures[i] = {calibPoints2[i].u, calibPoints2[i].v};
        view.targets[i] = {calibPoints1[i].u, calibPoints1[i].v};
        // Captures and targets don't need the Remotes, so they are copied first; without wpads the
        // dots are passed over and dotIsStatic stays false.
        if (wpads == nullptr) continue;
        const ir_dot_t& dot = wpads[wbwiimotenum].ir.dot[i];
        view.cameraDots[i] = dot;
        // A slot at 0, 0 is never counted as static, and the tracker isn't asked about it.
        view.dotIsStatic[i] = (dot.x != 0 || dot.y != 0) && WB_IsCloseToStaticDot(dot) != 0;
    }
    return view;
}

// The glyph count comes from the array's size, one element per glyph pixel: 6400 elements at 8 by
// 8 would make 100 glyphs.
GlyphTable systemFont() {
    return {font5, font5_char_width, font5_char_high,
            static_cast<int>(std::size(font5)) / (font5_char_width * font5_char_high)};
}

}  // namespace vantrel
