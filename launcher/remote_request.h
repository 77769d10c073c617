#pragma once
// The sending side of remote control (remote_control.h): the remote command of a command line
// and its one request over the control socket. No toolkit: the launcher sends it alone.

#include <optional>
#include <string>
#include <string_view>

#include "resources/clip_bank.h"

namespace launcher {

struct CommandLine;
struct RuntimeFolder;

// How long the sender waits for the running copy's answer.
inline constexpr int kRemoteTimeoutMs = 2000;

// Clip buttons 按钮1..按钮N of the clip bank and the positions of the volume slider 滑块条1.
inline constexpr int kRemoteButtonCount = resources::clip_bank::kClipCount;
inline constexpr int kRemoteSliderFirst = 1;
inline constexpr int kRemoteSliderLast = 50;

// A whole decimal number within [low, high]: digits only, no sign, no spaces, no leading
// zeros beyond a lone 0; nullopt otherwise.
std::optional<int> parseBoundedNumber(std::string_view text, int low, int high);

// The number argument of the remote command `request` ("play", "volume"), within its range.
std::optional<int> remoteNumber(std::string_view request, std::string_view argument);

struct RemoteRequest {
    std::string line;   // the request to send ("play 54"); empty when the line asks none
    std::string error;  // why the command line is refused (exit status 2)
};

// The remote command of a parsed command line: at most one, with a valid argument.
RemoteRequest remoteRequestOf(const CommandLine& line);

// Sends the request to the copy listening on socketPath and tells the outcome on stderr when
// it was not accepted; the exit status (0 or 1). A listener of another user gets nothing.
int sendRemoteRequest(const std::string& request, const std::string& socketPath,
                      int timeoutMs = kRemoteTimeoutMs);
// The same through the control socket of `folder`; refused, with the words the program uses
// to refuse to start, when the folder has a problem or something else is at the socket path.
int sendRemoteRequest(const std::string& request, const RuntimeFolder& folder,
                      int timeoutMs = kRemoteTimeoutMs);

}  // namespace launcher
