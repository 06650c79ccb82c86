/*
 * Declares the command-line options that say where the lesson keeps its pictures and its last
 * calibration, and turns a parsed command line into those two paths.
 */
#include "lesson/lesson_options.h"

namespace vantrel {

namespace {

const OptionSpec kLessonOptionList[] = {
    {.name = "--save-dir",
     .kind = OptionKind::kText,
     .help = "Save the board's pictures (button 1, Ctrl+S, and before a drawing is lost) into "
             "DIR; by default, in a live session with a window, the Pictures folder's Vantrel "
             "folder; without a window or when a script plays, nowhere",
     .valueName = "DIR"},
    {.name = "--calibration",
     .kind = OptionKind::kText,
     .help = "Keep the last calibration in FILE, for button 2 on the title screen to come back "
             "to (/dev/null keeps none); by default, in a live session with a window, "
             "$XDG_STATE_HOME/vantrel/calibration; without a window or when a script plays, "
             "nowhere",
     .valueName = "FILE"},
};

}  // namespace

constinit const OptionGroup kLessonOptions = {"Keeping the lesson", kLessonOptionList};

LessonSettings lessonSettings(const CommandLine& line) {
    // The struct is filled by position and both fields are strings, so swapping these two calls
    // would still compile. An option left out becomes an empty string.
    return {line.text("--save-dir").value_or(""), line.text("--calibration").value_or("")};
}

}  // namespace vantrel
