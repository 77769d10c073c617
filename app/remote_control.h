#pragma once
// Remote control of the running copy from the command line, for desktop shortcuts, stream
// decks and scripts:
//   soundboard --play N          the play sequence of clip button 按钮N (1..90), as a click
//   soundboard --stop            the stop button 超级按钮1
//   soundboard --volume P        the volume slider 滑块条1 to position P (1..50)
//   soundboard --toggle-window   ToggleMainWindow, as the tray icon does
// Each goes as one request line over the control socket (single_instance.h) and runs in the
// running copy on its GUI thread, through the very handlers of the window's controls. The
// sending process opens no display and never starts a window of its own.
//
// Exit status of the sending process: 0 when the running copy accepted the command, 1 when
// none runs (or it refused or did not answer), 2 for a bad command line, found before any
// connection is tried.

#include <optional>
#include <string>
#include <string_view>

namespace ui {
class MainWindow;
}

namespace app {

struct CommandLine;
class SingleInstance;

// How long the sender waits for the running copy's answer.
inline constexpr int kRemoteTimeoutMs = 2000;

// A whole decimal number within [low, high]: digits only, no sign, no spaces, no leading
// zeros beyond a lone 0; nullopt otherwise.
std::optional<int> parseBoundedNumber(std::string_view text, int low, int high);

struct RemoteRequest {
    std::string line;   // the request to send ("play 54"); empty when the line asks none
    std::string error;  // why the command line is refused (exit status 2)
};

// The remote command of a parsed command line: at most one, with a valid argument.
RemoteRequest remoteRequestOf(const CommandLine& line);

// Sends the request to the copy listening on socketPath and tells the outcome on stderr when
// it was not accepted; the exit status (0 or 1).
int sendRemoteRequest(const std::string& request, const std::string& socketPath,
                      int timeoutMs = kRemoteTimeoutMs);

// The running copy: play, stop, volume and toggle-window in the command table, acting on
// `window`'s controls.
void addRemoteCommands(SingleInstance& instance, ui::MainWindow& window);

}  // namespace app
