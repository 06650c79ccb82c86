// Coming back to the last calibration without touching the four targets again: the system is
// fed the inputs of that calibration, A and then the four touches where the camera saw them,
// over what the camera sees now, so its own calibration makes exactly the stored warp, clears
// the board and keeps the tool and colour, as after any calibration.
//
// Serves:      button 2 (or C) on the title screen.
// Gives:       what a completed calibration stores; the checks before coming back (the camera
//              Remote connected, a calibration for that channel, the camera not moved, room for
//              the pen); the frames to play, and how the system must stand after each.
// Limits:      the camera counts as moved when it sees lights and none lies within a few pixels
//              of a stored one; with no lights to compare, the stored calibration is trusted.
// Depends on:  the system's watch (watch/system_watch.h), the calibration's format.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "input/sample.h"
#include "lesson/calibration_store.h"
#include "watch/system_watch.h"

namespace vantrel {

extern const char* const kCameraMovedMessage;

// What to store from the system as it stands when a calibration has just been completed;
// nothing, with the reason, when its touches are not whole camera positions.
std::optional<StoredCalibration> completedCalibration(const SystemView& view, std::string* whyNot);

struct ResumeStep {
    bool pressA = false;
    std::optional<CameraPixel> pen;  // lit there for the frame; dark otherwise
    // How the system stands after the frame.
    SystemView::Mode mode = SystemView::Mode::kCalibrating;
    int capturesDone = -1;  // -1: any number
};

struct ResumePlan {
    int cameraChannel = 1;
    RemoteState camera;  // the camera Remote as it is now: its lights and accelerometer
    StoredCalibration calibration;
    std::vector<ResumeStep> steps;
};

// Why the stored calibration cannot be taken now (the camera Remote not connected or not the
// one it was made with, other targets, the camera moved, no room for the pen, a light where a
// touch was), or empty.
std::string resumeRefusal(const StoredCalibration& stored, const SystemView& view,
                          const RemoteState& cameraNow);

// Empty with the plan filled, or why the stored calibration cannot be taken now.
std::string planResume(const StoredCalibration& stored, const SystemView& view,
                       const RemoteState& cameraNow, ResumePlan* plan);

// The camera Remote in step `step`: the lights seen when it was asked, the pen in the first free
// slot when lit, A when pressed.
RemoteState playedCamera(const ResumePlan& plan, size_t step);

// Whether the system stands after step `step` as planned (a button pressed on the other Remote
// in between changes it).
bool stepWentAsPlanned(const ResumePlan& plan, size_t step, const SystemView& after);

}  // namespace vantrel
