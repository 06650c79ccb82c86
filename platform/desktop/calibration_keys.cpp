/*
 * Takes each sample from the wrapped session and presses the window's keys into it before passing
 * it on; the window is pumped first, so a closed one ends the input before another sample is
 * taken.
 */
#include "desktop/calibration_keys.h"

namespace vantrel {

CalibrationKeys::CalibrationKeys(std::unique_ptr<InputSource> session, CalibrationWindow* window)
    : session_(std::move(session)), window_(window) {}

std::optional<Sample> CalibrationKeys::next() {
    const WindowKeys keys = window_->pump();
    if (keys.closed) return std::nullopt;
    std::optional<Sample> sample = session_->next();
    if (!sample) return sample;
    if (keys.padStart) sample->padButtons = static_cast<u16>(sample->padButtons | PAD_BUTTON_START);
    if (keys.remoteButtons == 0) return sample;
    int channel =
        camera_ >= 0 && camera_ < kRemotes && sample->remotes[camera_].connected ? camera_ : -1;
    // With camera 1 gone and Remotes 0 and 2 connected, channel 0 gets the buttons.
    for (int c = 0; c < kRemotes && channel < 0; c++)
        if (sample->remotes[c].connected) channel = c;
    if (channel < 0) return sample;
    sample->remotes[channel].buttons |= keys.remoteButtons;
    return sample;
}

}  // namespace vantrel
