/*
 * Settles at construction where pictures and the calibration go, or which sentence explains why
 * they go nowhere. From then on afterFrame drives the work: it compares the system's mode and the
 * sample with those of the frame before, and a press or a change of screen leads to a save, a
 * stored calibration or a playback through the wrapped input. wrapInput has to run before the
 * first afterFrame, which talks to the input made there. atEnd makes the last save and reports a
 * loss.
 */
#include "lesson/lesson.h"

#include <filesystem>
#include <ostream>

#include "files/file_claims.h"
#include "files/folder.h"
#include "files/user_dirs.h"
#include "lesson/calibration_store.h"
#include "lesson/resume.h"
#include "paths.h"

namespace vantrel {

namespace {

constexpr int kStatusSeconds = 5;

// A relative name is fixed against the working directory of this moment. In /work, "out/" becomes
// "/work/out/", which has no filename part, so its parent path "/work/out" is returned.
std::string absolute(const std::string& path) {
    std::error_code ignored;
    const std::filesystem::path full = std::filesystem::absolute(path, ignored);
    if (full.empty()) return path;
    // "." and "dir/" end in a separator, which a name joined to them would double.
    const std::filesystem::path normal = full.lexically_normal();
    return (normal.has_filename() ? normal : normal.parent_path()).string();
}

}  // namespace

// For both outputs a name in the settings wins, and the user's own folder is looked up last.
// Either saver_ or whyNoSaves_ ends up set, and likewise calibrationPath_ or whyNoCalibration_;
// later calls test the first and tell the second.
Lesson::Lesson(const LessonSettings& settings, LessonContext context)
    : context_(std::move(context)) {
    // The user's own folders are for live sessions in a window.
    const char* const notTheUsers = !context_.window  ? "without a window"
                                    : context_.replay ? "when a script plays"
                                                      : nullptr;
    std::string error;
    if (!settings.saveDir.empty()) {
        saver_.emplace(absolute(settings.saveDir));
    } else if (notTheUsers != nullptr) {
        whyNoSaves_ = std::string("Nothing is saved: ") + notTheUsers +
                      ", the board is saved only with --save-dir DIR";
    } else if (const std::optional<std::string> pictures = picturesFolder(&error)) {
        saver_.emplace(*pictures + "/Vantrel");
    } else {
        whyNoSaves_ = "Nothing is saved: " + error + "; name a folder with --save-dir DIR";
    }

    // The null device leaves calibrationPath_ empty, so storeCalibration returns at once and
    // nothing counts as lost at the end.
    if (!settings.calibrationFile.empty() && isNullDevice(settings.calibrationFile)) {
        whyNoCalibration_ = "There is no stored calibration: --calibration " +
                            settings.calibrationFile + " keeps none";
    } else if (!settings.calibrationFile.empty()) {
        calibrationPath_ = absolute(settings.calibrationFile);
    } else if (notTheUsers != nullptr) {
        whyNoCalibration_ = std::string("There is no stored calibration: ") + notTheUsers +
                            ", one is kept only with --calibration FILE";
    } else if (const std::optional<std::string> state = stateFolder(&error)) {
        calibrationPath_ = *state + "/vantrel/calibration";
        calibrationPathIsDefault_ = true;
    } else {
        whyNoCalibration_ =
            "There is no stored calibration: " + error + "; name a file with --calibration FILE";
    }
}

// The caller owns the wrapper; input_ is a plain pointer to it, through which afterFrame takes
// presses and hands over plans.
std::unique_ptr<InputSource> Lesson::wrapInput(std::unique_ptr<InputSource> session) {
    auto input = std::make_unique<LessonInput>(std::move(session), context_.windowInput);
    input_ = input.get();
    return input;
}

void Lesson::tell(const std::string& text) {
    *context_.messages << "vantrel: " << text << "\n";
    if (context_.showStatus) context_.showStatus(text, kStatusSeconds);
}

// Pressed in this frame on either Remote the system reads, as the system counts a press.
bool Lesson::pressed(const Sample& sample, const SystemView& view, u32 button) const {
    // Held over frames 10 to 12, a button counts in frame 10 alone. A Remote not connected in the
    // last sample counts as not down, so one that connects with the button held gives a press.
    for (int channel : {view.buttonChannel, view.cameraChannel}) {
        const RemoteState& now = sample.remotes[channel];
        const RemoteState& before = previous_.remotes[channel];
        if (now.connected && (now.buttons & button) != 0 &&
            !(before.connected && (before.buttons & button) != 0))
            return true;
    }
    return false;
}

void Lesson::afterFrame() {
    const SystemView view = watchSystem();
    const Sample& sample = context_.frameSample();
    const u16* picture = context_.pictureOnShow();
    using Mode = SystemView::Mode;
    // A frame begun on the drawing screen shows the board, even the one in which A leaves it.
    const bool boardShown = mode_ == Mode::kDrawing;
    // mode_ runs one frame behind: if frame 50 enters the drawing screen, frame 51 is the first
    // with boardShown, and its picture is what the saver starts from.
    if (boardShown && !boardStarted_) {
        boardStarted_ = true;
        if (saver_) saver_->newBoard(picture);
    }
    const bool cameBack = followPlayback(view);
    const bool saveAsked = pressed(sample, view, WPAD_BUTTON_1) || input_->takeLoneSave();
    // Taken in every frame, whatever the mode, so that a press on another screen is dropped here
    // and does not start a playback later on the title screen.
    const bool comeBackAsked = input_->takeComeBackAsked();

    if (saveAsked) saveOnDemand(boardShown, picture);
    // The last frame whose picture is still the board. Clearing boardStarted_ lets the next visit
    // start a new board and keeps atEnd from saving some other screen's picture.
    if (boardShown && view.mode != Mode::kDrawing) {
        saveIfUnsaved(picture);
        boardStarted_ = false;
    }
    // A calibration that was just played back came from the file, so it is not written there
    // again.
    if (mode_ == Mode::kCalibrating && view.mode == Mode::kDrawing && !cameBack)
        storeCalibration(view);
    if (comeBackAsked && mode_ == Mode::kTitle && view.mode == Mode::kTitle && !input_->playing())
        comeBack(view, sample);

    // These stay last: everything above compares this frame with the one before through mode_ and
    // previous_.
    mode_ = view.mode;
    previous_ = sample;
    input_->setRoles(view.buttonChannel, view.cameraChannel);
}

bool Lesson::atEnd() {
    // With no board started there is nothing to lose. The save comes before the calibration flag
    // is looked at, so a lost calibration does not skip it.
    const bool boardKept = !boardStarted_ || saveIfUnsaved(context_.pictureOnShow(), true);
    return boardKept && !calibrationLost_;
}

void Lesson::saveOnDemand(bool boardShown, const u16* picture) {
    if (!saver_) {
        tell(whyNoSaves_);
        return;
    }
    if (!boardShown) {
        tell("Nothing to save here: button 1 saves the board on the drawing screen");
        return;
    }
    if (saver_->alreadySaved(picture)) {
        *context_.messages << "vantrel: already saved as " << saver_->lastSaved()
                           << ": nothing new on the board since\n";
        if (context_.showStatus)
            context_.showStatus("Already saved " + nameOf(saver_->lastSaved()), kStatusSeconds);
        return;
    }
    save(picture);
}

bool Lesson::saveIfUnsaved(const u16* picture, bool programEnds) {
    // No place to save, or no new marks, is no failure: true here means that no save was tried and
    // failed.
    if (!saver_ || !saver_->hasUnsavedMarks(picture)) return true;
    return save(picture, programEnds);
}

bool Lesson::save(const u16* picture, bool programEnds) {
    const BoardSaver::Outcome outcome = saver_->save(picture);
    if (outcome.saved) {
        *context_.messages << "vantrel: saved the board as " << outcome.path << "\n";
        if (context_.showStatus)
            context_.showStatus("Saved " + nameOf(outcome.path), kStatusSeconds);
        return true;
    }
    *context_.messages << "vantrel: cannot save the board as " << outcome.path << ": "
                       << outcome.error
                       << (programEnds ? " (the drawing is lost as the program ends)"
                                       : " (it is still on the screen)")
                       << "\n";
    if (context_.showStatus)
        context_.showStatus("Cannot save the board: " + outcome.error, kStatusSeconds);
    return false;
}

// Each step runs only if the one before succeeded, so the message gives the reason of the first
// that failed. A later calibration that is kept clears calibrationLost_ again.
void Lesson::storeCalibration(const SystemView& view) {
    if (calibrationPath_.empty()) return;
    std::string error;
    const std::optional<StoredCalibration> calibration = completedCalibration(view, &error);
    bool stored = calibration.has_value();
    // Its folder is made as the save folder is; the state folder is private to the user, as
    // the desktop's conventions ask.
    if (stored)
        stored = makeFolders(folderOf(calibrationPath_), calibrationPathIsDefault_ ? 0700 : 0777,
                             &error);
    if (stored) stored = writeCalibration(calibrationPath_, *calibration, &error);
    // Kept or not, as the program ends: one that could not be kept is lost with it.
    calibrationLost_ = !stored;
    if (stored)
        *context_.messages << "vantrel: calibration kept in " << calibrationPath_
                           << "; button 2 on the title screen comes back to it\n";
    else
        tell("Cannot keep the calibration in " + calibrationPath_ + ": " + error);
}

// True in the one frame where the plan's last step has gone as planned. A negative step means the
// sample was the session's own, so there is nothing to check.
bool Lesson::followPlayback(const SystemView& view) {
    const ResumePlan* plan = input_->plan();
    const int step = input_->lastPlayedStep();
    if (plan == nullptr || step < 0) return false;
    // Checked before the test for the end, so the last step has to pass too. Stopping drops the
    // plan, and the next sample has the session's own camera again.
    if (!stepWentAsPlanned(*plan, static_cast<size_t>(step), view)) {
        input_->stop();
        tell("Going back to the last calibration was interrupted: press A to calibrate again");
        return false;
    }
    if (input_->playing()) return false;
    input_->stop();
    *context_.messages << "vantrel: back to the calibration kept in " << calibrationPath_ << "\n";
    if (context_.showStatus) context_.showStatus("Back to the last calibration", kStatusSeconds);
    return true;
}

void Lesson::comeBack(const SystemView& view, const Sample& sample) {
    if (calibrationPath_.empty()) {
        tell(whyNoCalibration_);
        return;
    }
    const CalibrationRead read = readCalibration(calibrationPath_);
    if (read.missing) {
        tell("There is no stored calibration yet (" + calibrationPath_ + "): press A to calibrate");
        return;
    }
    if (!read.calibration) {
        tell("Ignoring the stored calibration " + calibrationPath_ + ": " + read.problem);
        return;
    }
    if (read.calibration->screen) {
        tell("Cannot go back to the calibration in " + calibrationPath_ +
             ": it was made for the desktop mode (vantrel --desktop), not for the board: press "
             "A to calibrate");
        return;
    }
    ResumePlan plan;
    // An empty refusal means the plan can be played; otherwise the text is the reason and the
    // input is left as it was.
    const std::string refusal =
        planResume(*read.calibration, view, sample.remotes[view.cameraChannel], &plan);
    if (!refusal.empty()) {
        tell(refusal);
        return;
    }
    input_->play(std::move(plan));
}

}  // namespace vantrel
