#pragma once

namespace app {

// Start-up in one process: answerWithoutWindow (launch.h), then runWindow. Returns the
// process's exit status.
int run(int argc, char** argv);

// The window half of a start, once the command line asked for the window: one running copy,
// toolkit, run directory, HotkeyTable, the main window and its creation handler, then the
// message loop. The window library's entry (window_library.h). Returns the exit status.
int runWindow(int argc, char** argv);

}  // namespace app
