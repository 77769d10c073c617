#include "tests/support/sound_server.h"

#include <signal.h>
#include <sys/wait.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "tests/support/shell.h"

namespace testsupport {
namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The test server is PipeWire's when its fixture's bus configuration is there (it stays there
// after the processes are gone).
bool onPipeWire() { return std::ifstream(env("SB_PULSE_DIR") + "/bus.conf").good(); }

// True while the process exists and is not a zombie.
bool alive(long pid) {
    if (kill(static_cast<pid_t>(pid), 0) != 0) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
}

}  // namespace

bool serverAnswers() { return shellOutput("pactl info >/dev/null 2>&1 && echo up") == "up\n"; }

void killServer() {
    // PulseAudio: one process. PipeWire: pipewire, wireplumber, pipewire-pulse and their bus,
    // all of which go, as when a session's sound stack is restarted.
    const std::string pidFile = env("SB_PULSE_DIR") + (onPipeWire() ? "/pids" : "/pulse.pid");
    std::vector<long> pids;
    std::ifstream in(pidFile);
    for (std::string word; in >> word;)
        if (long pid = std::atol(word.c_str()); pid > 0) pids.push_back(pid);
    for (long pid : pids) kill(static_cast<pid_t>(pid), SIGKILL);
    for (long pid : pids)
        for (int i = 0; i < 500 && alive(pid); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The fixture's own stop would wait on the pids; they are gone already.
    std::remove(pidFile.c_str());
}

bool startServer() {
    const char* script = onPipeWire() ? "pipewire.sh" : "pulse.sh";
    shellOutput(env("SB_SOURCE_DIR") + "/tests/fixtures/" + script + " start " +
                env("SB_PULSE_DIR") + " >/dev/null 2>&1");
    return serverAnswers();
}

bool sinkExists(const std::string& sink) {
    std::string list = shellOutput("pactl list short sinks");
    return list.find("\t" + sink + "\t") != std::string::npos;
}

void unloadSink(const std::string& sink) {
    std::string modules = shellOutput("pactl list short modules");
    const std::string key = "sink_name=" + sink;
    std::size_t at = modules.find(key);
    // Not a longer name that starts the same.
    while (at != std::string::npos && at + key.size() < modules.size() &&
           !std::isspace(static_cast<unsigned char>(modules[at + key.size()])))
        at = modules.find(key, at + 1);
    if (at == std::string::npos) return;
    std::size_t line = modules.rfind('\n', at);
    line = line == std::string::npos ? 0 : line + 1;
    shellOutput("pactl unload-module " + modules.substr(line, modules.find('\t', line) - line));
}

void loadSink(const std::string& sink, const std::string& description) {
    if (sinkExists(sink)) return;
    shellOutput("pactl load-module module-null-sink sink_name=" + sink +
                " rate=48000 \"sink_properties='device.description=\\\"" + description +
                "\\\"'\" >/dev/null");
}

std::vector<std::string> modulesWith(const std::string& text) {
    std::vector<std::string> lines;
    const std::string all = shellOutput("pactl list short modules 2>/dev/null");
    for (std::size_t start = 0; start < all.size();) {
        std::size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        const std::string line = all.substr(start, end - start);
        if (line.find(text) != std::string::npos) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace testsupport
