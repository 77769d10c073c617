/*
 * Turns a parsed command line into one remote request line and sends it over the control socket to
 * a running copy, telling the outcome on stderr. One table of commands serves both sides:
 * remoteRequestOf looks rows up by option name to build lines such as "play 3", and remoteNumber
 * looks them up by request word, so the receiving side checks an argument against the same range.
 * sendRemoteRequest first checks the runtime folder and the socket path, then tries to connect a
 * few times before turning the reply into exit status 0 or 1.
 */
#include "launcher/remote_request.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "launcher/command_line.h"
#include "launcher/control_client.h"
#include "launcher/file_locations.h"
#include "launcher/runtime_folder.h"

namespace launcher {

namespace {

// One row per remote command: the option that sends it, the request word, and the range of
// its number (none when low > high).
struct RemoteCommand {
    const char* option;
    const char* request;
    // low > high marks a command with no number; stop and toggle-window use 1, 0.
    int low, high;
    bool takesNumber() const { return low <= high; }
};

// The range of play follows the clip bank's count, and the range of volume follows the slider's
// positions.
constexpr RemoteCommand kRemoteCommands[] = {
    {"play", "play", 1, kRemoteButtonCount},
    {"stop", "stop", 1, 0},
    {"volume", "volume", kRemoteSliderFirst, kRemoteSliderLast},
    {"toggle-window", "toggle-window", 1, 0},
};

const RemoteCommand* findByOption(std::string_view option) {
    for (const auto& command : kRemoteCommands)
        if (option == command.option) return &command;
    return nullptr;
}

const RemoteCommand* findByRequest(std::string_view request) {
    for (const auto& command : kRemoteCommands)
        if (request == command.request) return &command;
    return nullptr;
}

// A nonexistent socket or one nobody listens on; a copy in the instant between removing a
// stale socket and binding its own gets a few more tries.
constexpr int kConnectTries = 3;

}  // namespace

std::optional<int> parseBoundedNumber(std::string_view text, int low, int high) {
    // More than nine digits is refused before the loop, so value * 10 cannot overflow an int:
    // 999999999 still fits. A leading zero, as in "07", is refused, while a lone "0" passes here
    // and is then judged by low.
    if (text.empty() || text.size() > 9 || (text.size() > 1 && text[0] == '0')) return {};
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return {};
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) return {};
    return value;
}

std::optional<int> remoteNumber(std::string_view request, std::string_view argument) {
    const RemoteCommand* command = findByRequest(request);
    // An unknown request, or one that takes no number such as stop, gives nullopt for any
    // argument.
    if (!command || !command->takesNumber()) return {};
    return parseBoundedNumber(argument, command->low, command->high);
}

RemoteRequest remoteRequestOf(const CommandLine& line) {
    RemoteRequest result;
    for (const ParsedOption& option : line.options) {
        const RemoteCommand* command = findByOption(option.name);
        if (!command) continue;
        // A second remote option is refused, even a repeat of the same one; options that name no
        // remote command are skipped.
        if (!result.line.empty()) {
            result.error = "give one of --play, --stop, --volume and --toggle-window at a time";
            return result;
        }
        result.line = command->request;
        if (!command->takesNumber()) continue;
        if (!parseBoundedNumber(option.value, command->low, command->high)) {
            result.error = "--" + std::string(command->option) + " takes a number from " +
                           std::to_string(command->low) + " to " + std::to_string(command->high) +
                           ", not '" + option.value + "'";
            // The line is cleared, so a caller that gets an error never also gets a request to
            // send.
            result.line.clear();
            return result;
        }
        // For example, --volume 25 gives "volume 25". The option text is appended unchanged
        // because the parse above accepted only plain digits with no leading zero.
        result.line += " " + option.value;
    }
    return result;
}

int sendRemoteRequest(const std::string& request, const RuntimeFolder& folder, int timeoutMs) {
    // The program refuses to start for the same reasons, with the same words.
    std::string problem = folder.problem;
    // The folder's own problem comes first; the socket path is checked only for a folder that is
    // usable.
    if (problem.empty()) problem = socketPathProblem(folder.socketFile);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, problem.c_str());
        return 1;
    }
    return sendRemoteRequest(request, folder.socketFile, timeoutMs);
}

int sendRemoteRequest(const std::string& request, const std::string& socketPath, int timeoutMs) {
    ControlReply reply;
    // An empty path makes no attempt at all, so reply stays unconnected and is reported as not
    // running.
    for (int i = 0; i < kConnectTries && !socketPath.empty(); ++i) {
        reply = sendControlRequest(socketPath, request, timeoutMs);
        struct stat st {};
        // Tries again only while the socket file still exists but nothing answered. Once a
        // connection is made, or the file is gone, another try cannot help. At most three tries,
        // 10 ms apart.
        if (reply.connected || lstat(socketPath.c_str(), &st) != 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (reply.otherUser) {
        std::fprintf(stderr,
                     "%s: the program listening on %s runs as another user (uid %ld), not as "
                     "you; '%s' not sent\n",
                     kProgramName, socketPath.c_str(), reply.peerUid, request.c_str());
        return 1;
    }
    if (!reply.connected) {
        std::fprintf(stderr, "%s: not running, nothing to send '%s' to; start it first\n",
                     kProgramName, request.c_str());
        return 1;
    }
    // Exactly "ok", or any line that begins with "ok ", counts as accepted; rfind from position 0
    // tests only the prefix.
    if (reply.line == "ok" || reply.line.rfind("ok ", 0) == 0) return 0;
    // Connected but given an empty line: the running copy sent no answer back.
    if (reply.line.empty()) {
        std::fprintf(stderr, "%s: the running copy did not answer '%s' (%s)\n", kProgramName,
                     request.c_str(), socketPath.c_str());
    } else {
        std::fprintf(stderr, "%s: the running copy refused '%s': %s\n", kProgramName,
                     request.c_str(), reply.line.c_str());
    }
    return 1;
}

}  // namespace launcher
