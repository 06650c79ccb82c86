/*
 * Passes on the session's samples after three changes, made in a fixed order: window keys first,
 * then button 2 taken out, then the camera Remote replaced while a plan plays. Requests found on
 * the way wait in flags until the lesson takes them.
 */
#include "lesson/lesson_input.h"

#include "input/window_input.h"

namespace vantrel {

LessonInput::LessonInput(std::unique_ptr<InputSource> session, const WindowInputState* window)
    : session_(std::move(session)), window_(window) {}

void LessonInput::play(ResumePlan plan) {
    plan_ = std::move(plan);
    nextStep_ = 0;
}

void LessonInput::stop() {
    plan_.reset();
    nextStep_ = 0;
}

void LessonInput::pressForWindowKeys(Sample& sample) {
    const bool save = window_->save && !saveWasHeld_;
    // Joined with the old value, so a request not yet taken survives this sample.
    comeBackAsked_ = comeBackAsked_ || (window_->resume && !resumeWasHeld_);
    saveWasHeld_ = window_->save;
    resumeWasHeld_ = window_->resume;
    if (!save) return;
    RemoteState* hand = nullptr;
    for (int channel : {handChannel_, cameraChannel_})
        if (hand == nullptr && sample.remotes[channel].connected) hand = &sample.remotes[channel];
    if (hand == nullptr)
        loneSave_ = true;
    else
        hand->buttons |= WPAD_BUTTON_1;
}

// A press counts as the system counts one: in the sample that first sees it down.
void LessonInput::takeOutButtonTwo(Sample& sample) {
    for (int channel = 0; channel < kRemotes; channel++) {
        RemoteState& remote = sample.remotes[channel];
        const bool down = remote.connected && (remote.buttons & WPAD_BUTTON_2) != 0;
        if (down && !twoWasDown_[channel] && (channel == handChannel_ || channel == cameraChannel_))
            comeBackAsked_ = true;
        // Kept for every channel, so a button already held when a Remote gets a role is no new
        // press.
        twoWasDown_[channel] = down;
        remote.buttons &= ~u32{WPAD_BUTTON_2};
    }
}

std::optional<Sample> LessonInput::next() {
    std::optional<Sample> sample = session_->next();
    lastPlayed_ = -1;
    if (!sample) return sample;
    if (window_ != nullptr) pressForWindowKeys(*sample);
    takeOutButtonTwo(*sample);
    if (playing()) {
        // With three steps the last sample plays step 2 and nextStep_ becomes 3: playing() turns
        // false while the plan stays for checking.
        lastPlayed_ = static_cast<int>(nextStep_);
        sample->remotes[plan_->cameraChannel] = playedCamera(*plan_, nextStep_++);
    }
    return sample;
}

}  // namespace vantrel
