// The signals that end a session: SIGINT (Ctrl-C), SIGTERM (kill), SIGHUP (a closed terminal
// or SSH session) and SIGQUIT (Ctrl-\), with a window or without. The frame in progress ends
// and the program stops as at HOME, so the screenshot and the recording are still written.
// A live session so ended has ended the normal way (status 0); a scripted run cut short
// says so and exits with 128 + the signal's number, as shells report it.
#pragma once

namespace vantrel {

// From here on the ending signals are caught. SIGPIPE is ignored, so that a closed pipe on
// standard error or an output is a write error to report rather than the end of the
// program before its files are written.
void catchEndingSignals(bool scripted);
// The first ending signal caught, or 0.
int caughtSignal();
// Throws the session's end once an ending signal has been caught; else nothing.
void endIfSignalled();

}  // namespace vantrel
