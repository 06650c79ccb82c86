// The desktop mode: the pen as the computer's pointer, over the whole of one screen of the
// desktop, with the board's camera Remote, pen tracking and calibration.
//
// Serves:      vantrel --desktop, with real Remotes (one, the camera, is enough) or a script.
// Gives:       a calibration at the screen's own size (the board's four targets, its refusal
//              of a touch too close to the one before), kept for that screen and offered at the
//              next start with the board's moved-camera check (2, or C in the window, comes
//              back to it; A or a touch calibrates again); then the pen, steadied by the chosen
//              smoothing, drives the pointer through desktop/gestures until HOME or Start on a
//              controller, the end of the input or a signal. A calibrates again; B makes the
//              next touch a right click. Whatever button the pen holds is released however the
//              mode ends. Lights in view when the mode starts and after each calibration are
//              background, as on the board.
// Limits:      one screen at a time; the camera Remote is Wiimote #2 when it is connected (or
//              the one the kept calibration was made with), else the first connected.
// Depends on:  desktop/board (the system's parts), desktop/gestures, desktop/one_euro,
//              a pointer (pointer/), lesson/calibration_store and lesson/resume for the kept
//              calibration, the calibration window when there is a display.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "desktop/calibration_keys.h"
#include "desktop/calibration_window.h"
#include "desktop/desktop_options.h"
#include "desktop/gestures.h"
#include "desktop/one_euro.h"
#include "lesson/calibration_store.h"
#include "pointer/pointer.h"

namespace vantrel {

// The mode's frames a second: a Remote's report rate, which live sessions keep and in which
// scripts count their frames, so that a recording replays to the same events.
constexpr int kDesktopFramesPerSecond = 100;

struct DesktopContext {
    ScreenPlace place;
    Pointer* pointer = nullptr;
    CalibrationWindow* window = nullptr;  // null: --headless
    CalibrationKeys* keys = nullptr;      // the window's keys in the samples; null without it
    bool paced = false;                   // frames keep the mode's rate (else as fast as read)
    // Where the calibration is kept, and whether the folder is the default one (made private
    // when missing); empty, with why not in whyNoCalibration.
    std::string calibrationPath;
    bool calibrationPathIsDefault = false;
    std::string whyNoCalibration;
    std::ostream* messages = nullptr;  // standard error
    std::function<void()> endOfFrame;  // ends the mode (throws) once a signal has come
};

// The default file of a screen's calibration in the state folder's Vantrel folder.
std::string screenCalibrationName(const ScreenPlace& place);

class DesktopMode {
   public:
    DesktopMode(const DesktopSettings& settings, DesktopContext context);
    ~DesktopMode();

    // Runs until the mode ends, which throws ProgramEnd as the board's endings do.
    [[noreturn]] void run();
    // Writes the calibration screen last drawn, at the screen's size, as a PNG; throws
    // ProgramEnd with status 1 when it cannot.
    void writePicture(const std::string& path) const;

   private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vantrel
