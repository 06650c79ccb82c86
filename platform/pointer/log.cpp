/*
 * Writes pointer events as lines of text to the file named by --pointer-log. createLog opens the
 * file and hands it to a LogPointer, whose send formats each event through pointerLogLine. Since
 * send cannot report a failure, the first write error is remembered and comes out of finish, which
 * must be the last call.
 */
#include "pointer/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/output_file.h"
#include "program_end.h"

namespace vantrel {

namespace {

class LogPointer : public Pointer {
   public:
    explicit LogPointer(std::unique_ptr<OutputFile> file) : file_(std::move(file)) {}

    void send(const std::vector<PointerEvent>& events, long frame) override {
        for (const PointerEvent& e : events) {
            const std::string line = pointerLogLine(e, frame) + "\n";
            // After the first error no more lines are written, so the error kept is the first one.
            // EIO stands in when errno is zero, because zero in writeError_ means no error.
            if (writeError_ == 0 && std::fputs(line.c_str(), file_->stream()) == EOF)
                writeError_ = errno != 0 ? errno : EIO;
        }
    }

    bool finish(std::string* error) override {
        if (!file_) return true;
        // Taking the file out of the member makes a second finish do nothing and succeed. It also
        // leaves file_ null, so no events may be sent afterwards.
        const std::unique_ptr<OutputFile> file = std::move(file_);
        // After a failed write the file is dropped without calling its finish, and the caller gets
        // the earlier error.
        if (writeError_ != 0) {
            *error = "cannot write " + file->path() + ": " + std::strerror(writeError_);
            return false;
        }
        std::string why;
        if (file->finish(&why)) return true;
        *error = "cannot write " + file->path() + ": " + why;
        return false;
    }

   private:
    std::unique_ptr<OutputFile> file_;
    int writeError_ = 0;
};

const OptionSpec kLogOptionList[] = {
    {.name = "--pointer-log",
     .kind = OptionKind::kText,
     .help = "Write every pointer event as a line of FILE: FRAME move X Y, FRAME press left X "
             "Y, ... in the screen's pixels (then no pointer moves unless --pointer names one)",
     .valueName = "FILE",
     .mode = &kDesktopMode},
};

const OptionGroup kLogOptions[] = {{"The desktop pointer's log, for scripts", kLogOptionList}};

PointerChoice createLog(const PointerContext& context) {
    const std::optional<std::string> path = context.commandLine.text("--pointer-log");
    // A missing option only means this row sits the run out, while a file that was asked for and
    // cannot be opened ends the program.
    if (!path) return {nullptr, "no --pointer-log given", {}};
    std::string error;
    std::unique_ptr<OutputFile> file = OutputFile::open(*path, &error);
    if (!file)
        throw ProgramEnd{kExitFailure, "cannot write the pointer log " + *path + ": " + error};
    return {std::make_unique<LogPointer>(std::move(file)), {}, {}};
}

}  // namespace

std::string pointerLogLine(const PointerEvent& event, long frame) {
    const char* button = event.button == PointerButton::kLeft ? "left" : "right";
    // Large enough for the longest line: a 20-character frame, " release right " and two
    // 11-character numbers with a space between make 58 characters, plus the terminator. A left
    // press at (10, 20) in frame 3 reads "3 press left 10 20".
    char line[96] = "";
    switch (event.action) {
        case PointerAction::kMove:
            std::snprintf(line, sizeof line, "%ld move %d %d", frame, event.x, event.y);
            break;
        case PointerAction::kPress:
            std::snprintf(line, sizeof line, "%ld press %s %d %d", frame, button, event.x, event.y);
            break;
        case PointerAction::kRelease:
            std::snprintf(line, sizeof line, "%ld release %s %d %d", frame, button, event.x,
                          event.y);
            break;
    }
    return line;
}

const PointerBackend kLogPointer = {
    .name = "log",
    .description = "every pointer event as a line of --pointer-log FILE",
    .kind = PointerBackend::Kind::kLog,
    .options = kLogOptions,
    .create = createLog,
};

}  // namespace vantrel
