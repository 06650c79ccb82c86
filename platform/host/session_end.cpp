#include "session_end.h"

#include <iostream>

namespace vantrel {

void reportEnd(const ProgramEnd& end) {
    if (!end.message.empty())
        std::cerr << (end.status == kExitUsage ? "" : "vantrel: ") << end.message << "\n";
}

void writeAtEnd(const std::function<void()>& write, int* status) {
    try {
        write();
    } catch (const ProgramEnd& end) {
        reportEnd(end);
        *status = kExitFailure;
    }
}

}  // namespace vantrel
