// The presenters without a window: the picture goes nowhere but the PNG files the options
// ask for.
//
// Serves:      --headless: a script replays as fast as it can (headless); live Remotes keep
//              the TV's pace (paced headless), so that a recorded session has the frames a TV
//              would have shown.
// Limits:      nothing is shown.
// Depends on:  video/pacing.h.
#pragma once

#include "video/presenter.h"

namespace vantrel {

extern const PresenterBackend kHeadlessPresenter;
extern const PresenterBackend kPacedHeadlessPresenter;

}  // namespace vantrel
