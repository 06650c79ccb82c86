// The lesson's own options: where the board's pictures and the last calibration are kept.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace vantrel {

struct LessonSettings {
    std::string saveDir;          // empty: the Pictures folder with a window, none without
    std::string calibrationFile;  // empty: the state folder with a window, none without
};

// Adds --save-dir and --calibration, set to their defaults; an empty value is a usage error.
void addLessonOptions(CLI::App& app);
const LessonSettings& lessonSettingsChosen();

}  // namespace vantrel
