// What every controller source provides, and the row by which each kind of source offers
// itself on the command line. Sources live in this folder, one file each; the list of rows
// is input/backends.cpp.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "command_line.h"
#include "input/sample.h"

namespace vantrel {

struct WindowInputState;
class FileClaims;

class InputSource {
   public:
    virtual ~InputSource() = default;
    // What the controllers show before the first frame; asked once, at start-up.
    virtual Sample startup() = 0;
    // The next frame's sample, or nothing when the input has ended (the script is over, the
    // window was closed): the program then ends like a console switched off.
    virtual std::optional<Sample> next() = 0;
    // Whether its samples come from people at their own pace (so frames keep the TV's pace),
    // rather than from a file that can run as fast as it is read.
    virtual bool live() const { return true; }
};

// What a row's create gets to work with.
struct InputContext {
    const CommandLine& commandLine;  // what the command line asked of the row
    // The window's keyboard, mouse and pads as of this frame; null without a window.
    const WindowInputState* window;
    std::ostream& messages;  // standard error
    bool chosenByName;       // --input NAME, rather than auto trying each row in turn
    // Writes the picture on show as a PNG (a script's screenshot command); throws ProgramEnd
    // with status 1 when it cannot.
    std::function<void(const std::string& path)> writePicture;
    // The files the run reads and writes: a source claims those it reads or writes itself,
    // and throws ProgramEnd with status 2 at a clash. Null: nothing to check against.
    FileClaims* files = nullptr;
};

// What a row's create gives back.
struct InputChoice {
    enum class Readiness {
        kReady,        // plays now
        kWaiting,      // works, but nothing plays yet (no Remote connected)
        kUnavailable,  // cannot play in this run
    };
    Readiness readiness = Readiness::kUnavailable;
    std::unique_ptr<InputSource> source;  // set unless unavailable
    // What to say when auto chooses it; for an unavailable row, why it is.
    std::string note;
    std::string whyNotReady;  // waiting: said when auto passes it over for a ready row

    static InputChoice ready(std::unique_ptr<InputSource> source, std::string note = {}) {
        return {Readiness::kReady, std::move(source), std::move(note), {}};
    }
    static InputChoice waiting(std::unique_ptr<InputSource> source, std::string note,
                               std::string whyNotReady) {
        return {Readiness::kWaiting, std::move(source), std::move(note), std::move(whyNotReady)};
    }
    static InputChoice unavailable(std::string why) {
        return {Readiness::kUnavailable, nullptr, std::move(why), {}};
    }
};

// One kind of input source. Each source's own file defines its row; input/backends.cpp lists
// them in the order auto tries them.
struct InputBackend {
    const char* name;
    const char* description;
    // The row's own options, under their headings of the help (base/command_line.h).
    std::span<const OptionGroup> options = {};
    // After parsing: a usage error in what was asked of this row that its tables cannot say,
    // or empty; may be null.
    std::string (*check)(const CommandLine& line) = nullptr;
    // A command the row's options ask for instead of a session (--list-remotes): its exit
    // status, or nothing; may be null.
    std::optional<int> (*command)(const CommandLine& line) = nullptr;
    InputChoice (*create)(const InputContext& context) = nullptr;
};

}  // namespace vantrel
