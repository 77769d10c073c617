#pragma once

namespace app {

// Start-up: toolkit, run directory, HotkeyTable, the main window and its creation handler,
// then the message loop. Returns the process's exit status.
int run(int argc, char** argv);

}  // namespace app
