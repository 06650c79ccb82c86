#include "lesson/lesson_options.h"

#include <CLI/CLI.hpp>

namespace vantrel {

namespace {

LessonSettings settings;

std::string mustName(const std::string& what, const std::string& value) {
    return value.empty() ? "must name " + what : std::string();
}

}  // namespace

void addLessonOptions(CLI::App& app) {
    settings = LessonSettings{};
    CLI::Option_group* group = app.add_option_group("Keeping the lesson");
    group
        ->add_option("--save-dir", settings.saveDir,
                     "Save the board's pictures (button 1, Ctrl+S, and before a drawing is lost) "
                     "into DIR; by default, in a live session with a window, the Pictures "
                     "folder's Vantrel folder; without a window or when a script plays, nowhere")
        ->option_text("DIR")
        ->check([](const std::string& v) { return mustName("a folder", v); });
    group
        ->add_option("--calibration", settings.calibrationFile,
                     "Keep the last calibration in FILE, for button 2 on the title screen to come "
                     "back to (/dev/null keeps none); by default, in a live session with a window, "
                     "$XDG_STATE_HOME/vantrel/calibration; without a window or when a script "
                     "plays, nowhere")
        ->option_text("FILE")
        ->check([](const std::string& v) { return mustName("a file", v); });
}

const LessonSettings& lessonSettingsChosen() {
    return settings;
}

}  // namespace vantrel
