#pragma once
// The ends of a run other than a close of the window, each made to end it as that close does.
// SIGTERM, SIGINT and SIGHUP (kill, Ctrl+C, the end of the session) are caught and handed to the
// event loop, which closes the window. When the X server goes away, Xlib and the toolkit end the
// process at once (exit(1)); a clean-up given here runs before.

#include <functional>

class QObject;

namespace app {

// Catches SIGTERM, SIGINT and SIGHUP from now on; the handler only writes the signal's number
// into a pipe. A second signal of the same kind ends the process at once, as it would uncaught.
// Call once, early, on the main thread.
void catchEndSignals();

// Calls `end` with the signal's number on the calling thread's event loop for every caught
// signal, also those caught before this call, for as long as `context` lives.
void onEndSignal(QObject* context, std::function<void(int signal)> end);

// Runs `cleanUp` once when the process ends through exit() (the X server gone: Xlib's I/O error,
// the toolkit's own exit) or Xlib's I/O error, on whichever thread gets there first, then ends
// the process with that status at once: no static destructors run under threads that still
// work. Call after the toolkit started (it sets an I/O error handler of its own), as late as
// possible: exit handlers registered later run before this one.
void cleanUpOnAbruptEnd(std::function<void()> cleanUp);

}  // namespace app
