// What every pointer backend provides: the desktop's pointer, moved and clicked by the pen;
// and the row by which each backend offers itself. Backends live in this folder, one file
// each; the list of rows is pointer/backends.cpp.
#pragma once

#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "command_line.h"
#include "pointer/pointer_event.h"

namespace vantrel {

// The options of the pointer and of the mode it serves are for the desktop mode alone.
extern const OptionMode kDesktopMode;

// Where the calibrated screen lies in the desktop, in the desktop's pixels.
struct ScreenPlace {
    int desktopWidth = 0;  // the whole desktop, every screen of it
    int desktopHeight = 0;
    int x = 0;  // the screen's top-left corner in the desktop
    int y = 0;
    int width = 0;
    int height = 0;
};

class Pointer {
   public:
    virtual ~Pointer() = default;
    // One frame's events, in the screen's pixels; `frame` counts the mode's frames from 1.
    virtual void send(const std::vector<PointerEvent>& events, long frame) = 0;
    // The mode is over: false with the reason when something it kept could not be written.
    virtual bool finish(std::string* /*error*/) { return true; }
};

struct PointerContext {
    const CommandLine& commandLine;  // what the command line asked of the row
    ScreenPlace place;
    std::ostream& messages;  // standard error
    bool chosenByName;       // --pointer NAME, rather than auto trying each row in turn
};

struct PointerChoice {
    std::unique_ptr<Pointer> pointer;  // none: not for this run, and whyNot says why
    std::string whyNot;
    std::string note;  // said when it is taken
};

// One pointer backend. Each backend's own file defines its row; pointer/backends.cpp lists
// them in the order auto tries them.
struct PointerBackend {
    const char* name;
    const char* description;
    enum class Kind {
        kPointer,  // moves the desktop's pointer: --pointer takes one of these
        kLog,      // keeps the events, beside the pointer or alone: taken whenever it can be
    } kind = Kind::kPointer;
    // The row's own options, under their headings of the help (base/command_line.h).
    std::span<const OptionGroup> options = {};
    PointerChoice (*create)(const PointerContext& context) = nullptr;
};

}  // namespace vantrel
