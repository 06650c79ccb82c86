#include "signals.h"

#include <csignal>
#include <string>

#include "program_end.h"

namespace vantrel {

namespace {

volatile std::sig_atomic_t caught = 0;
bool scriptedRun = false;

constexpr struct {
    int number;
    const char* name;
} kEndingSignals[] = {
    {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}};

extern "C" void onEndingSignal(int number) {
    if (caught == 0) caught = number;
}

}  // namespace

void catchEndingSignals(bool scripted) {
    scriptedRun = scripted;
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    // Writes under way go on rather than fail half-way: the frame ends at its own pace.
    action.sa_flags = SA_RESTART;
    for (const auto& s : kEndingSignals) sigaction(s.number, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

int caughtSignal() {
    return caught;
}

void endIfSignalled() {
    const int number = caught;
    if (number == 0) return;
    if (!scriptedRun) throw ProgramEnd{kExitOk, ""};
    std::string name = "signal " + std::to_string(number);
    for (const auto& s : kEndingSignals)
        if (s.number == number) name = s.name;
    throw ProgramEnd{kExitSignalBase + number,
                     "interrupted by " + name + " before the end of the script"};
}

}  // namespace vantrel
