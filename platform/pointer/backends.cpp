// The one list of pointer backends: a new one is a file of its own and a line here.
#include "pointer/backends.h"

#include <ostream>

#include "pointer/log.h"
#include "pointer/uinput.h"
#include "pointer/xtest.h"
#include "program_end.h"

namespace vantrel {

namespace {

// Empty when --desktop is given. Otherwise the text opens with a comma, as it is worded to
// continue a sentence about the mode.
std::string desktopWhyNot(const CommandLine& line) {
    return line.has("--desktop") ? "" : ", which --desktop starts";
}

// The order matters for the kPointer rows: without a name, choosePointer takes the first that
// opens, so uinput is tried before XTest. The log is picked by its kind.
const PointerBackend* const kPointers[] = {
    &kUinputPointer,
    &kXtestPointer,
    &kLogPointer,
};

// Every event to each of several.
class PointerTee : public Pointer {
   public:
    explicit PointerTee(std::vector<std::unique_ptr<Pointer>> members)
        : members_(std::move(members)) {}
    void send(const std::vector<PointerEvent>& events, long frame) override {
        for (auto& m : members_) m->send(events, frame);
    }
    bool finish(std::string* error) override {
        bool all = true;
        // Goes on after a failure so that each member gets to finish its own output; only the
        // first reason is reported.
        for (auto& m : members_) {
            std::string why;
            if (m->finish(&why)) continue;
            if (all) *error = why;
            all = false;
        }
        return all;
    }

   private:
    std::vector<std::unique_ptr<Pointer>> members_;
};

}  // namespace

constinit const OptionMode kDesktopMode = {"the desktop mode", desktopWhyNot};

std::span<const PointerBackend* const> pointerBackends() {
    return kPointers;
}

std::unique_ptr<Pointer> choosePointer(const std::string& name, const PointerContext& context,
                                       bool* movesPointer) {
    *movesPointer = false;
    std::vector<std::unique_ptr<Pointer>> chosen;
    // Log rows are opened first, because whether one was taken decides below if a run without a
    // named pointer needs a pointer at all.
    for (const PointerBackend* b : pointerBackends()) {
        if (b->kind != PointerBackend::Kind::kLog) continue;
        PointerChoice choice = b->create(context);
        if (choice.pointer) chosen.push_back(std::move(choice.pointer));
    }
    const bool logged = !chosen.empty();
    // A named pointer is required even beside a log. Without a name, a log alone is enough and
    // this block is skipped.
    if (!name.empty() || !logged) {
        std::string reasons;
        bool found = false;
        for (const PointerBackend* b : pointerBackends()) {
            if (b->kind != PointerBackend::Kind::kPointer) continue;
            if (!name.empty() && name != b->name) continue;
            PointerContext asked = context;
            // Tells the backend whether the user asked for it, so that it can drop a check that
            // matters only when rows are tried in turn, as XTest does under Wayland.
            asked.chosenByName = !name.empty();
            PointerChoice choice = b->create(asked);
            if (choice.pointer) {
                if (!choice.note.empty()) context.messages << "vantrel: " << choice.note << "\n";
                chosen.push_back(std::move(choice.pointer));
                found = *movesPointer = true;
                break;
            }
            if (!reasons.empty()) reasons += "; ";
            // Reasons pile up as "uinput: ...; xtest: ..." and are shown only if no row could be
            // opened.
            reasons.append(b->name).append(": ").append(choice.whyNot);
        }
        if (!found)
            throw ProgramEnd{kExitFailure,
                             name.empty() ? "nothing here can move the pointer (" + reasons + ")"
                                          : "--pointer " + reasons};
    }
    // There is at least one member here: either a log was taken, or the block above found a
    // pointer or threw.
    if (chosen.size() == 1) return std::move(chosen.front());
    return std::make_unique<PointerTee>(std::move(chosen));
}

}  // namespace vantrel
