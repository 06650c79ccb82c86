// The session's input as the lesson's features add to it: wraps whatever plays the Remotes.
//
// Serves:      every run: the recorder and the system both see what it gives, so a replay of
//              the recording saves and comes back to a calibration the same way.
// Gives:       the session's samples, with
//              - the window's Ctrl+S pressing 1 on the Remote in the hand (else the camera
//                Remote) for one frame, whoever plays it;
//              - button 2 taken out: its press, or the window's C, asks the lesson to come back
//                to the last calibration, and what that plays is in the samples instead, so
//                that a recording replays the very come-back it holds, whatever calibration
//                the replay has at hand (the system has no use for button 2);
//              - while a calibration is played back (lesson/resume.h), the camera Remote as the
//                plan has it, frame by frame.
// Limits:      with no Remote connected, Ctrl+S has no Remote to press on: it is handed to the
//              lesson directly and is not in the samples.
// Depends on:  the window's input state.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "input/source.h"
#include "lesson/resume.h"

namespace vantrel {

class LessonInput : public InputSource {
   public:
    // `window` is the window's input state, or null without a window; it must outlive this.
    LessonInput(std::unique_ptr<InputSource> session, const WindowInputState* window);

    Sample startup() override { return session_->startup(); }
    std::optional<Sample> next() override;
    bool live() const override { return session_->live(); }

    // Which Remote is in the hand and which is the camera, as the system last had them.
    void setRoles(int handChannel, int cameraChannel) {
        handChannel_ = handChannel;
        cameraChannel_ = cameraChannel;
    }
    // Plays the plan's frames from the next sample on.
    void play(ResumePlan plan);
    void stop();
    bool playing() const { return plan_ && nextStep_ < plan_->steps.size(); }
    // The plan last played, kept after its last frame; null after stop().
    const ResumePlan* plan() const { return plan_ ? &*plan_ : nullptr; }
    // The step the last sample played, or -1 when it was the session's own.
    int lastPlayedStep() const { return lastPlayed_; }

    // Ctrl+S pressed with no Remote to press 1 on, taken once.
    bool takeLoneSave() { return std::exchange(loneSave_, false); }
    // Button 2 pressed on either Remote the system reads (or C), in the last sample; taken once.
    bool takeComeBackAsked() { return std::exchange(comeBackAsked_, false); }

   private:
    void pressForWindowKeys(Sample& sample);
    void takeOutButtonTwo(Sample& sample);

    std::unique_ptr<InputSource> session_;
    const WindowInputState* window_;
    int handChannel_ = 0;
    int cameraChannel_ = 1;
    bool saveWasHeld_ = false;
    bool resumeWasHeld_ = false;
    bool loneSave_ = false;
    bool comeBackAsked_ = false;
    bool twoWasDown_[kRemotes] = {};
    std::optional<ResumePlan> plan_;
    size_t nextStep_ = 0;
    int lastPlayed_ = -1;
};

}  // namespace vantrel
