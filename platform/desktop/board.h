// The board's own pen tracking, warp and calibration, which the desktop mode runs as they are,
// and the board's drawing of its text, targets and camera view, at another screen's size.
//
// Serves:      the desktop mode (desktop/desktop_mode.h), which runs instead of the board: the
//              system's main loop does not run, so the state of its calibration is the mode's
//              to use. This is the one file of the desktop mode that reaches into the system.
// Gives:       tracking started on a camera channel (the lights in view learnt as background,
//              the warp reset), the board's calibration pass with its refusal of a touch too
//              close to the one before, the warp it ends with, and the pen's position through
//              that warp; the calibration screen drawn into a picture of any size.
// Limits:      the targets are the board's, a tenth of the width and height in from each corner.
// Depends on:  the system's pen/, app/ and display/ (font, drawing target).
#pragma once

#include <string>
#include <vector>

#include "gctypes.h"
#include "lesson/calibration_store.h"

namespace vantrel {

// Makes `cameraChannel` the camera and learns what it sees now as background; the warp goes
// back to the identity.
void boardStartTracking(int cameraChannel);
// Reads the Remotes into the tracker, once a frame.
void boardReadRemotes();
bool boardCameraConnected();

// A calibration pass from its first target.
void boardStartCalibration();
// The pass's capture in this frame: a touch begins, or ends and is taken or refused. True in
// the frame of the fourth accepted touch: the warp then maps the camera onto the targets.
bool boardCalibrationFrame();
int boardTouchesDone();
// Why the last touch was refused, until the next is taken; empty otherwise.
std::string boardRefusal();
// Whether the warp carries each touch onto its target (not so when three touches lie on a
// line, and nothing drawn through it would land anywhere).
bool boardWarpUsable();
// Sets the warp from the last pass again (after boardStartTracking reset it).
void boardKeepCalibration();
// Sets the warp from a stored calibration's touches and targets.
void boardUseCalibration(const StoredCalibration& calibration);

struct PenReading {
    enum class Seen { kNone, kOne, kMore } seen = Seen::kNone;
    double u = 0;  // kOne: where the pen is on the screen, as fractions of its width
    double v = 0;  // and height, through the warp (outside 0..1 off the screen)
};
// The pen as the tracker sees it in this frame: lights near the background are not the pen.
PenReading boardPen();

// Draws the calibration screen into `picture`, `width` x `height` colour words: the targets
// (the current one yellow), the camera's view, and the lines of text in the middle.
void boardDrawCalibration(u16* picture, int width, int height,
                          const std::vector<std::string>& lines);

}  // namespace vantrel
