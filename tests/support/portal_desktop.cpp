/*
 * Builds a throwaway desktop session from shell commands: private XDG folders in a temporary
 * directory, a forked dbus-daemon listening on a socket there, and xdg-desktop-portal in the
 * background. The constructor then polls the bus until the portal owns its name. Every process is
 * launched with a marker variable naming this directory, so running, stop and the destructor find
 * them by environment even when the bus started them detached. Failures go into problem_ instead
 * of being thrown, so ok() has to be checked before use.
 */
#include "tests/support/portal_desktop.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/shell.h"

namespace testsupport {

namespace {

constexpr char kMarkerName[] = "SB_PORTAL_DESKTOP";

// Wraps text in single quotes for the shell and turns each embedded quote into '\'' (close,
// escaped quote, reopen): it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

PortalDesktop::PortalDesktop(const std::string& display) : display_(display) {
    for (const char* sub : {"home", "config", "data", "cache", "runtime"})
        mkdir(dir_.file(sub).c_str(), 0700);
    // An address of its own making, so that the daemon and every service it starts are told
    // it in their environment.
    bus_ = "unix:path=" + dir_.file("bus");
    // The same address goes in as an environment word and as --address, so the daemon listens
    // there and the services it activates inherit it.
    const std::string busWord = quoted("DBUS_SESSION_BUS_ADDRESS=" + bus_);
    const std::string started =
        shellOutput("env " + environmentWords() + " " + busWord +
                    " dbus-daemon --session --fork --print-pid=1 --address=" + quoted(bus_) +
                    " 2>" + quoted(dir_.file("bus.log")));
    // With --print-pid the forked daemon writes its pid to stdout. Empty output means it did not
    // come up, and its stderr went to bus.log.
    if (started.empty()) {
        problem_ = "dbus-daemon did not start: " + readFile(dir_.file("bus.log"));
        return;
    }
    // Put in the background with & and given stdin from /dev/null, so shellOutput returns at once
    // while the portal keeps running and logging to portal.log.
    shellOutput("env " + environmentWords() + " " + busWord +
                " /usr/libexec/xdg-desktop-portal -r >" + quoted(dir_.file("portal.log")) +
                " 2>&1 </dev/null &");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (;;) {
        const std::string answer = shellOutput(
            "dbus-send --bus=" + quoted(bus_) +
            " --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
            "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.portal.Desktop 2>&1");
        // NameHasOwner answers with a boolean. The loop polls every 50 ms until it is true or 15 s
        // have passed.
        if (answer.find("boolean true") != std::string::npos) break;
        if (std::chrono::steady_clock::now() > deadline) {
            problem_ = "xdg-desktop-portal did not take its name on the bus: " + log();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

PortalDesktop::~PortalDesktop() {
    // Ends every process that carries this directory's marker, including those the bus started.
    endProcessesWithEnvironment(std::string(kMarkerName) + "=" + dir_.path);
}

std::string PortalDesktop::environmentWords() const {
    std::string words;
    const std::pair<const char*, std::string> vars[] = {
        {kMarkerName, dir_.path},
        {"HOME", dir_.file("home")},
        {"XDG_CONFIG_HOME", dir_.file("config")},
        {"XDG_DATA_HOME", dir_.file("data")},
        {"XDG_CACHE_HOME", dir_.file("cache")},
        {"XDG_RUNTIME_DIR", dir_.file("runtime")},
        // Exactly this, or the KDE backend offers nothing.
        {"XDG_CURRENT_DESKTOP", "KDE"},
        {"DISPLAY", display_},
        {"QT_QPA_PLATFORM", "xcb"},
    };
    // Each NAME=value becomes one quoted shell word with a leading space, so the result can follow
    // "env" directly.
    for (const auto& [name, value] : vars) words += " " + quoted(std::string(name) + "=" + value);
    return words;
}

std::vector<pid_t> PortalDesktop::running(const std::string& program) const {
    std::vector<pid_t> found;
    const std::string ending = "/" + program;
    for (pid_t pid : processesWithEnvironment(std::string(kMarkerName) + "=" + dir_.path)) {
        const std::string command = readFile("/proc/" + std::to_string(pid) + "/cmdline");
        // /proc cmdline holds NUL-separated arguments, and the first is the program path. A match
        // is an exact path or one ending in "/program": "/usr/bin/kglobalaccel5" matches
        // kglobalaccel5, but "/usr/bin/xkglobalaccel5" does not.
        const std::string path = command.substr(0, command.find('\0'));
        if (path == program ||
            (path.size() >= ending.size() &&
             path.compare(path.size() - ending.size(), ending.size(), ending) == 0))
            found.push_back(pid);
    }
    return found;
}

bool PortalDesktop::stop(const std::string& program, int signal) {
    const std::vector<pid_t> pids = running(program);
    if (pids.empty()) return false;
    for (pid_t pid : pids) kill(pid, signal);
    // 100 checks 50 ms apart make the 5 s limit. It returns true as soon as no matching process is
    // left.
    for (int i = 0; i < 100; ++i) {
        if (running(program).empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool PortalDesktop::stopPortal() { return stop("xdg-desktop-portal", SIGTERM); }

bool PortalDesktop::killKeyService() { return stop("kglobalaccel5", SIGKILL); }

bool PortalDesktop::keyServiceRuns() const { return !running("kglobalaccel5").empty(); }

std::map<std::string, std::string> PortalDesktop::clientEnvironment() const {
    return {{"DBUS_SESSION_BUS_ADDRESS", bus_}, {"XDG_CURRENT_DESKTOP", "KDE"}};
}

std::string PortalDesktop::log() const {
    return readFile(dir_.file("portal.log")) + readFile(dir_.file("bus.log"));
}

}  // namespace testsupport
