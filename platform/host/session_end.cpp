/*
 * Turns whatever ended a session into a ProgramEnd, prints its message, and keeps a failed output
 * from stopping the steps that follow it.
 */
#include "session_end.h"

#include <iostream>
#include <new>
#include <string>

namespace vantrel {

void reportEnd(const ProgramEnd& end) {
    if (!end.message.empty())
        std::cerr << (end.status == kExitUsage ? "" : "vantrel: ") << end.message << "\n";
}

ProgramEnd endFor(const std::exception_ptr& failure) {
    const std::string unexpected = "stopped by an unexpected failure";
    try {
        // Rethrown so that the handlers can sort it by type; `failure` must not be null. bad_alloc
        // has to come before std::exception, its base, or that handler would take it.
        std::rethrow_exception(failure);
    } catch (const ProgramEnd& end) {
        return end;
    } catch (const std::bad_alloc&) {
        return {kExitFailure, unexpected + ": out of memory"};
    } catch (const std::exception& e) {
        return {kExitFailure, unexpected + ": " + e.what()};
    } catch (...) {
        return {kExitFailure, unexpected};
    }
}

void writeAtEnd(const std::function<void()>& write, int* status) {
    try {
        write();
    } catch (...) {
        reportEnd(endFor(std::current_exception()));
        *status = kExitFailure;
    }
}

}  // namespace vantrel
