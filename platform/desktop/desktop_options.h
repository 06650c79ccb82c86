// The desktop mode's options: --desktop, and what it takes besides the pointer backends' own.
#pragma once

#include <span>
#include <string>

#include "command_line.h"
#include "desktop/one_euro.h"
#include "desktop/screen_geometry.h"

namespace vantrel {

// How the pen acts in the mode.
struct DesktopSettings {
    Smoothing smoothing = Smoothing::kLow;
    double dwellSeconds = 1.0;  // holding the pen still this long right-clicks; 0: never
};

struct DesktopOptions {
    bool on = false;        // --desktop
    std::string pointer;    // --pointer's row; empty for auto
    ScreenGeometry screen;  // --screen; a width of 0: the screen the pointer is on
    DesktopSettings settings;
};

// --desktop, --pointer (its words the pointer rows'), --smooth, --screen, --dwell.
std::span<const OptionGroup> desktopOptionGroups();
// What the tables cannot say: the board's options, which the mode would ignore, and a
// headless run's screen, which nothing else can tell.
std::string checkDesktopOptions(const CommandLine& line);
DesktopOptions desktopOptions(const CommandLine& line);

}  // namespace vantrel
