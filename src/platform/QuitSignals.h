#pragma once

// Ends the event loop of the application (QCoreApplication::exit) when the process is asked to
// stop: SIGTERM (a logout or shutdown), SIGHUP (its terminal went away) or SIGINT (Ctrl-C), so
// that it leaves the way its own Exit does and saves its work instead of being killed with it.
// A second such signal ends the process at once, for a stop that hangs. Call once, on the main
// thread, right before the event loop runs: exit() does nothing before it does, so a signal
// caught earlier would wait for the loop, however long the start-up takes; until the call, the
// signal's default ends the process at once.
void QuitOnStopSignals();
