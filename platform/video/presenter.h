// What every presenter provides: show the canvas once a frame and wait for the retrace; and
// the row by which each presenter offers itself. Presenters live in this folder, one file
// each; the list of rows is video/backends.cpp.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "command_line.h"
#include "dimensions.h"
#include "gctypes.h"
#include "glyph_table.h"

namespace vantrel {

class CanvasWindow;

class Presenter {
   public:
    virtual ~Presenter() = default;
    // Video is set up for this mode; the picture is on and black.
    virtual void open(const TvMode& mode) = 0;
    // The whole 640 x 480 RGB565 canvas, to be shown from the next retrace on.
    virtual void present(const u16* canvas) = 0;
    // Blocks until the next retrace (or returns at once where there is none to wait for).
    virtual void waitVSync() = 0;
    // A short message for whoever watches the picture (the window shows it in the window,
    // never in the picture, and in its title) for about `seconds`, or until taken back when
    // 0; an empty one takes back those shown until taken back. Nowhere to show it: nothing
    // happens.
    virtual void showStatus(const std::string& /*text*/, int /*seconds*/) {}
};

struct PresenterContext {
    const CommandLine& commandLine;  // what the command line asked of the row (--headless...)
    bool liveInput;                  // the Remotes are played live, so frames keep the TV's pace
    GlyphTable font = {};            // what a window writes its own lines in
};

struct PresenterChoice {
    std::unique_ptr<Presenter> presenter;  // none: not for this run, and whyNot says why
    CanvasWindow* window = nullptr;        // the window it shows, for the window's input
    std::string whyNot;
};

// One presenter. Each presenter's own file defines its row; video/backends.cpp lists them in
// the order they are tried: the first that takes the run presents it.
struct PresenterBackend {
    const char* name;
    const char* description;
    // The row's own options, under their headings of the help (base/command_line.h).
    std::span<const OptionGroup> options = {};
    // After parsing: a usage error in what was asked of this row that its tables cannot say,
    // or empty; may be null.
    std::string (*check)(const CommandLine& line) = nullptr;
    // A command the row's options ask for instead of a session (--check-display): its exit
    // status, or nothing; may be null.
    std::optional<int> (*command)(const CommandLine& line) = nullptr;
    // Throws ProgramEnd when it should take the run but cannot (no display to open).
    PresenterChoice (*create)(const PresenterContext& context) = nullptr;
};

}  // namespace vantrel
