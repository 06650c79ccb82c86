/*
 * Walks the input rows and asks each for a source built from one shared context. A named input is
 * the one row tried and must yield a source; auto stops at the first ready row and otherwise falls
 * back on the first waiting one. A successful choice puts its note on standard error and returns
 * the source with its row, while finding none throws ProgramEnd.
 */
#include "input_choice.h"

#include <iostream>

#include "input/backends.h"
#include "input/window_input.h"
#include "program_end.h"

namespace vantrel {

namespace {

void say(const std::string& text) {
    if (!text.empty()) std::cerr << "vantrel: " << text << "\n";
}

}  // namespace

ChosenInput chooseInput(const Options& options, const WindowInput* window, FileClaims* files,
                        std::function<void(const std::string&)> writePicture) {
    const std::string& input = options.line.input;
    const InputContext context{options.line,
                               window != nullptr ? &window->state() : nullptr,
                               std::cerr,
                               !input.empty(),
                               std::move(writePicture),
                               files};
    if (!input.empty()) {
        for (const InputBackend* b : inputBackends()) {
            if (input != b->name) continue;
            InputChoice choice = b->create(context);
            if (!choice.source)
                throw ProgramEnd{kExitUsage, "--input " + input + ": " + choice.note};
            say(choice.note);
            return {std::move(choice.source), b};
        }
        throw ProgramEnd{kExitUsage, "--input " + input + ": no such input"};
    }
    // Stays null until a row answers that it waits; the ready case and the code after the loop
    // both test it.
    const InputBackend* waitingRow = nullptr;
    InputChoice waiting;
    for (const InputBackend* b : inputBackends()) {
        InputChoice choice = b->create(context);
        switch (choice.readiness) {
            case InputChoice::Readiness::kReady:
                if (waitingRow != nullptr)
                    say(waiting.whyNotReady + ", so " + choice.note + "; --input " +
                        waitingRow->name + " waits for them");
                else
                    say(choice.note);
                return {std::move(choice.source), b};
            case InputChoice::Readiness::kWaiting:
                // Later waiting rows are dropped, so list order decides between them. The loop
                // still goes on, because a ready row further down wins over this one.
                if (waitingRow == nullptr) {
                    waitingRow = b;
                    waiting = std::move(choice);
                }
                break;
            case InputChoice::Readiness::kUnavailable:
                break;
        }
    }
    if (waitingRow == nullptr) throw ProgramEnd{kExitFailure, "nothing here can play the Remotes"};
    say(waiting.note);
    return {std::move(waiting.source), waitingRow};
}

}  // namespace vantrel
