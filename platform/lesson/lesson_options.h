// The lesson's own options: where the board's pictures and the last calibration are kept.
#pragma once

#include <string>

#include "command_line.h"

namespace vantrel {

struct LessonSettings {
    std::string saveDir;          // empty: the Pictures folder with a window, none without
    std::string calibrationFile;  // empty: the state folder with a window, none without
};

// --save-dir and --calibration, under a heading of their own.
extern const OptionGroup kLessonOptions;
LessonSettings lessonSettings(const CommandLine& line);

}  // namespace vantrel
