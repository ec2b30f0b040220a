#pragma once

// Ends the event loop of the application (QCoreApplication::exit) when the process is asked to
// stop: SIGTERM (a logout or shutdown), SIGHUP (its terminal went away) or SIGINT (Ctrl-C), so
// that it leaves the way its own Exit does and saves its work instead of being killed with it.
// A second such signal ends the process at once, for a stop that hangs. Call once, on the main
// thread, after the application object exists.
void QuitOnStopSignals();
