// The ending signal caught (SIGINT, SIGTERM, SIGHUP, SIGQUIT), or 0. host/signals.cpp catches
// them; anything that may wait long (a write to a pipe whose reader has stopped reading) looks
// here, so that an ending signal always ends the wait.
#pragma once

#include <csignal>

namespace vantrel {

inline volatile std::sig_atomic_t endingSignal = 0;

}  // namespace vantrel
