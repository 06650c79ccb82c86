#include "signals.h"

#include <csignal>

namespace vantrel {

namespace {
volatile std::sig_atomic_t caught = 0;
extern "C" void onInterrupt(int) {
    caught = 1;
}
}  // namespace

void catchInterrupts() {
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
}

bool interrupted() {
    return caught != 0;
}

}  // namespace vantrel
