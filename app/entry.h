#pragma once

#include <optional>

namespace hotkeys {
enum class PollMode;  // hotkeys/poll_driver.h
}

namespace app {

// Start-up in one process: answerWithoutWindow (launch.h), then runWindow. Returns the
// process's exit status.
int run(int argc, char** argv, std::optional<hotkeys::PollMode> hotkeyPollMode = std::nullopt);

// The window half of a start, once the command line asked for the window: one running copy,
// toolkit, run directory, the hotkeys with their key-state source, the main window and its
// creation handler, then the message loop. The window library's entry (window_library.h).
// hotkeyPollMode forces how the hotkeys are polled (HotkeyService::Options). Returns the exit
// status.
int runWindow(int argc, char** argv,
              std::optional<hotkeys::PollMode> hotkeyPollMode = std::nullopt);

}  // namespace app
