#include "signals.h"

#include <csignal>
#include <string>

#include "ending_signal.h"
#include "program_end.h"

namespace vantrel {

namespace {

bool scriptedRun = false;

constexpr struct {
    int number;
    const char* name;
} kEndingSignals[] = {
    {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}};

extern "C" void onEndingSignal(int number) {
    if (endingSignal == 0) endingSignal = number;
}

}  // namespace

void catchEndingSignals(bool scripted) {
    scriptedRun = scripted;
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    // Writes under way go on rather than fail half-way: the frame ends at its own pace. A wait
    // for a pipe's reader looks at the signal itself (files/output_file).
    action.sa_flags = SA_RESTART;
    for (const auto& s : kEndingSignals) sigaction(s.number, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

int caughtSignal() {
    return endingSignal;
}

void endIfSignalled() {
    const int number = endingSignal;
    if (number == 0) return;
    if (!scriptedRun) throw ProgramEnd{kExitOk, ""};
    std::string name = "signal " + std::to_string(number);
    for (const auto& s : kEndingSignals)
        if (s.number == number) name = s.name;
    throw ProgramEnd{kExitSignalBase + number,
                     "interrupted by " + name + " before the end of the script"};
}

}  // namespace vantrel
