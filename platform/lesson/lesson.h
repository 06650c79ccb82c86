// Keeping the lesson: the board saved as a picture before it can be lost, and the last
// calibration kept and come back to. Watches each presented frame (the system's mode, the
// sample, the picture on show) and never reaches into what the system draws.
//
// Serves:      every session.
// Gives:       on the drawing screen, button 1 (Ctrl+S) saves the board; leaving it with A or
//              ending the program saves it when it holds marks no save has kept; a completed
//              calibration is stored; on the title screen, button 2 (C) comes back to it
//              (lesson/resume.h). Each says what it did on standard error and in the window;
//              a failure leaves the board as it is and the program drawing.
// Limits:      without a window, or when a script plays, pictures and calibrations are kept
//              only where --save-dir and --calibration say, so that tests and replays (the
//              README's own "watch it" command included) never touch the user's folders.
// Depends on:  lesson/board_saver, lesson/calibration_store, lesson/resume, lesson/lesson_input,
//              files/user_dirs, the system's watch.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "input/sample.h"
#include "input/source.h"
#include "lesson/board_saver.h"
#include "lesson/lesson_input.h"
#include "lesson/lesson_options.h"
#include "watch/system_watch.h"

namespace vantrel {

struct LessonContext {
    bool window = false;                            // a run with a window
    const WindowInputState* windowInput = nullptr;  // its keys; null without a window
    std::function<const u16*()> pictureOnShow;
    std::function<const Sample&()> frameSample;
    std::function<void(const std::string& text, int seconds)> showStatus;
    std::ostream* messages = nullptr;  // standard error
    bool replay = false;               // a script plays the Remotes
};

class Lesson {
   public:
    Lesson(const LessonSettings& settings, LessonContext context);

    // The session's input with the lesson's added (lesson/lesson_input.h); called once, and the
    // result must outlive the lesson's last call.
    std::unique_ptr<InputSource> wrapInput(std::unique_ptr<InputSource> session);
    // After each presented frame.
    void afterFrame();
    // The program ends: a board with marks no save has kept is saved. False when that save
    // failed, or the last calibration could not be kept, so either is lost with the program.
    bool atEnd();

   private:
    bool pressed(const Sample& sample, const SystemView& view, u32 button) const;
    bool followPlayback(const SystemView& view);
    void saveOnDemand(bool boardShown, const u16* picture);
    bool saveIfUnsaved(const u16* picture, bool programEnds = false);
    bool save(const u16* picture, bool programEnds = false);
    void storeCalibration(const SystemView& view);
    void comeBack(const SystemView& view, const Sample& sample);
    void tell(const std::string& text);

    LessonContext context_;
    std::optional<BoardSaver> saver_;
    std::string whyNoSaves_;
    std::string calibrationPath_;
    bool calibrationPathIsDefault_ = false;
    std::string whyNoCalibration_;
    bool calibrationLost_ = false;
    LessonInput* input_ = nullptr;

    SystemView::Mode mode_ = SystemView::Mode::kTitle;  // as the last frame left it
    bool boardStarted_ = false;  // the picture on show is the drawing screen's board
    Sample previous_;
};

}  // namespace vantrel
