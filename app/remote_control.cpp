#include "app/remote_control.h"

#include <sys/stat.h>

#include <QAbstractButton>
#include <QSlider>
#include <chrono>
#include <cstdio>
#include <thread>
#include <tuple>

#include "app/command_line.h"
#include "app/file_locations.h"
#include "app/single_instance.h"
#include "ui/clip_buttons.h"
#include "ui/main_window.h"
#include "ui/tray.h"

namespace app {

namespace {

constexpr int kSliderFirst = 1;
constexpr int kSliderLast = 50;

// One row per remote command: the option that sends it, the request word, and the range of
// its number (none when low > high).
struct RemoteCommand {
    const char* option;
    const char* request;
    int low, high;
    bool takesNumber() const { return low <= high; }
};

constexpr RemoteCommand kRemoteCommands[] = {
    {"play", "play", 1, int(std::tuple_size_v<decltype(ui::kClipButtons)>)},
    {"stop", "stop", 1, 0},
    {"volume", "volume", kSliderFirst, kSliderLast},
    {"toggle-window", "toggle-window", 1, 0},
};

const RemoteCommand* findByOption(std::string_view option) {
    for (const auto& command : kRemoteCommands)
        if (option == command.option) return &command;
    return nullptr;
}

// A nonexistent socket or one nobody listens on; a copy in the instant between removing a
// stale socket and binding its own gets a few more tries.
constexpr int kConnectTries = 3;

}  // namespace

std::optional<int> parseBoundedNumber(std::string_view text, int low, int high) {
    if (text.empty() || text.size() > 9 || (text.size() > 1 && text[0] == '0')) return {};
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return {};
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) return {};
    return value;
}

RemoteRequest remoteRequestOf(const CommandLine& line) {
    RemoteRequest result;
    for (const ParsedOption& option : line.options) {
        const RemoteCommand* command = findByOption(option.name);
        if (!command) continue;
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
            result.line.clear();
            return result;
        }
        result.line += " " + option.value;
    }
    return result;
}

int sendRemoteRequest(const std::string& request, const std::string& socketPath, int timeoutMs) {
    ControlReply reply;
    for (int i = 0; i < kConnectTries && !socketPath.empty(); ++i) {
        reply = sendControlRequest(socketPath, request, timeoutMs);
        struct stat st {};
        if (reply.connected || lstat(socketPath.c_str(), &st) != 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!reply.connected) {
        std::fprintf(stderr, "%s: not running, nothing to send '%s' to; start it first\n",
                     kProgramName, request.c_str());
        return 1;
    }
    if (reply.line == "ok" || reply.line.rfind("ok ", 0) == 0) return 0;
    if (reply.line.empty()) {
        std::fprintf(stderr, "%s: the running copy did not answer '%s' (%s)\n", kProgramName,
                     request.c_str(), socketPath.c_str());
    } else {
        std::fprintf(stderr, "%s: the running copy refused '%s': %s\n", kProgramName,
                     request.c_str(), reply.line.c_str());
    }
    return 1;
}

void addRemoteCommands(SingleInstance& instance, ui::MainWindow& window) {
    ui::MainWindow* w = &window;
    auto number = [](const char* option, std::string_view argument) {
        const RemoteCommand& command = *findByOption(option);
        return parseBoundedNumber(argument, command.low, command.high);
    };
    instance.addCommand("play", [w, number](std::string_view argument) -> std::string {
        const auto n = number("play", argument);
        if (!n) return "error play takes a button number from 1 to 90";
        // A click of the button itself: its handler runs the play sequence, whatever page it
        // is on and whether or not the window is shown.
        const std::string name = "按钮" + std::to_string(*n);
        auto* button = w->control<QAbstractButton>(name.c_str());
        if (!button) return "error no such button";
        button->click();
        return "ok";
    });
    instance.addCommand("stop", [w](std::string_view argument) -> std::string {
        if (!argument.empty()) return "error stop takes no argument";
        auto* stop = w->control<QAbstractButton>("超级按钮1");
        if (!stop) return "error no stop button";
        stop->click();
        return "ok";
    });
    instance.addCommand("volume", [w, number](std::string_view argument) -> std::string {
        const auto p = number("volume", argument);
        if (!p) return "error volume takes a slider position from 1 to 50";
        auto* slider = w->control<QSlider>("滑块条1");
        if (!slider) return "error no volume slider";
        // The slider's own position-changed handler sets the volume, as a drag would.
        slider->setValue(*p);
        return "ok";
    });
    instance.addCommand("toggle-window", [w](std::string_view argument) -> std::string {
        if (!argument.empty()) return "error toggle-window takes no argument";
        ui::ToggleMainWindow(*w);
        return "ok";
    });
}

}  // namespace app
